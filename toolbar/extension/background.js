// The context-menu entries for pages, links and images. Each sends one
// message to velto-ietoolbar, which builds the record (every page value
// percent-encoded there) and starts Velto with it as one argument. Velto
// switches the entries on and off through this extension's local storage
// ("context": false removes them).
importScripts("common.js");

const ENTRIES = [
  { id: "save", title: "&V Save Page [F2]", contexts: ["page"] },
  { id: "saveAs", title: "V Save Pa&ge As ... [Ctrl+F2]", contexts: ["page"] },
  { id: "image", title: "&V Save Image", contexts: ["image"] },
  { id: "imageAs", title: "V Save Ima&ge As", contexts: ["image"] },
  { id: "link", title: "V Save &Link", contexts: ["link"] },
  { id: "linkAs", title: "V Save Link A&s", contexts: ["link"] },
  { id: "grab", title: "V Gra&b Links [F7]", contexts: ["page"] },
];

function buildMenus() {
  chrome.contextMenus.removeAll(() => {
    chrome.storage.local.get({ context: true }, (flags) => {
      if (!flags.context) return;
      for (const e of ENTRIES) {
        // The captions' access-key marks ("&") are not shown.
        chrome.contextMenus.create({ id: e.id, title: e.title.replace(/&/g, ""), contexts: e.contexts });
      }
    });
  });
}

chrome.runtime.onInstalled.addListener(buildMenus);
chrome.runtime.onStartup.addListener(buildMenus);
chrome.storage.onChanged.addListener((changes, area) => {
  if (area === "local" && "context" in changes) buildMenus();
});

// Sends one chosen entry, with the page's values it needs, to the host.
function sendContextEntry(info, tab) {
  const message = {
    cmd: "context",
    entry: String(info.menuItemId),
    src: veltoField(info.srcUrl),
    href: veltoField(info.linkUrl),
    pageUrl: veltoField(info.pageUrl || (tab && tab.url)),
    text: veltoField(info.linkText || info.selectionText),
    title: veltoField(tab && tab.title),
    url: veltoField(tab && tab.url),
  };
  chrome.runtime.sendNativeMessage(VELTO_HOST, message, () => void chrome.runtime.lastError);
}

chrome.contextMenus.onClicked.addListener(sendContextEntry);

// The spare commands hold the keys Velto owns that the browser keeps for
// itself (new window, new tab ...): Velto binds them before the browser
// starts. A command's shortcut counts only while the extension listens for
// its commands; Velto reads the key itself, so the command does nothing.
chrome.commands.onCommand.addListener(() => {});
