// Links that open a new window go to the system instead: the nearest link
// around the clicked element, when it targets "_blank" and its address is a
// web, mail or phone address.
(function () {
  'use strict';
  var shell = window.__VANTREL_INTERNALS__;
  if (!shell) return;
  document.addEventListener('click', function (e) {
    var el = e.target;
    while (el && !(el.tagName && el.tagName.toLowerCase() === 'a')) el = el.parentElement;
    if (!el || el.target !== '_blank') return;
    var href = el.href;
    if (!href || !/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    e.preventDefault();
    shell.invoke('plugin:shell|open', { path: href }).catch(function (err) { console.error(err); });
  }, true);
})();
