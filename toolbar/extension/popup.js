// The toolbar: six buttons in the order of velto-ietoolbar's button table.
// The popup's life is the toolbar's: opening it connects to the host (which
// builds the toolbar), closing it disconnects. A button press goes to the
// host, which answers with the menu to show or starts Velto; a chosen item
// goes back as its command identifier. Texts from the host are shown as
// text, never as markup.
const BUTTONS = ["Velto", "Grab", "Save", "List", "GoTo", "FireFox"];
const menuBox = document.getElementById("menu");
const statusLine = document.getElementById("status");
let port = null;
let tabUrl = "";

function accessKeyFree(caption) {
  return caption.replace(/&/g, "");
}

function showMenu(reply) {
  menuBox.textContent = "";
  for (const item of reply.items || []) {
    if (item.separator) {
      menuBox.appendChild(document.createElement("hr"));
      continue;
    }
    const row = document.createElement("div");
    row.className = item.depth > 0 ? "item sub" : "item";
    row.textContent = (item.checked ? "\u2713 " : "") + accessKeyFree(String(item.caption));
    row.addEventListener("click", () => {
      menuBox.textContent = "";
      port.postMessage({ cmd: "item", id: item.id, url: tabUrl });
    });
    menuBox.appendChild(row);
  }
}

function onReply(reply) {
  if (typeof reply.status === "string") statusLine.textContent = reply.status;
  if (typeof reply.message === "string") statusLine.textContent = reply.message;
  if (typeof reply.error === "string") statusLine.textContent = "Refused: " + reply.error;
  if (typeof reply.menu === "string") showMenu(reply);
}

chrome.storage.local.get({ toolbar: true }, (flags) => {
  if (!flags.toolbar) {
    statusLine.textContent = "The Velto toolbar is not added.";
    return;
  }
  chrome.tabs.query({ active: true, currentWindow: true }, (tabs) => {
    tabUrl = veltoField(tabs && tabs[0] && tabs[0].url);
    port = chrome.runtime.connectNative(VELTO_HOST);
    port.onMessage.addListener(onReply);
    port.onDisconnect.addListener(() => {
      statusLine.textContent = "velto-ietoolbar is not available.";
    });
    const bar = document.getElementById("buttons");
    BUTTONS.forEach((caption, index) => {
      const b = document.createElement("button");
      b.textContent = caption;
      b.addEventListener("click", () => port.postMessage({ cmd: "button", id: index + 1, url: tabUrl }));
      bar.appendChild(b);
    });
  });
});
