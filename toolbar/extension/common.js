// Shared by the toolbar and the context menu: the native host's name and the
// limit on every value taken from a page before it leaves the browser.
const VELTO_HOST = "com.velto.ietoolbar";
const VELTO_FIELD_MAX = 4096;

function veltoField(value) {
  return typeof value === "string" ? value.slice(0, VELTO_FIELD_MAX) : "";
}
