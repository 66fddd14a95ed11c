// Velto's hot keys are read from the X server, whatever the page does with
// them; the browser must not run its own action for them as well (F7 would
// ask to turn on caret browsing). Velto puts the keys it owns in the browser
// into this extension's local storage ("keys": "<key code>:<shift state>",
// shift state 1 Shift + 2 Ctrl + 4 Alt); a keydown of one of them has its
// default action cancelled before the page or the browser acts on it. Keys
// the browser keeps for itself (new window, new tab, close tab) cannot be
// cancelled by a page: Velto binds those to this extension's spare commands
// (manifest "commands") before the browser starts, which holds them back.
(() => {
  let owned = new Set();

  function take(keys) {
    owned = new Set(Array.isArray(keys) ? keys.filter((k) => typeof k === "string") : []);
  }

  chrome.storage.local.get({ keys: [] }, (items) => take(items.keys));
  chrome.storage.onChanged.addListener((changes, area) => {
    if (area === "local" && "keys" in changes) take(changes.keys.newValue);
  });

  window.addEventListener(
    "keydown",
    (event) => {
      const shift = (event.shiftKey ? 1 : 0) + (event.ctrlKey ? 2 : 0) + (event.altKey ? 4 : 0);
      if (owned.has(event.keyCode + ":" + shift)) event.preventDefault();
    },
    true,
  );
})();
