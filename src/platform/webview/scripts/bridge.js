// The studio shell's command bridge, injected at document start into the main
// frame only. The per-launch values arrive in window.__FENNICK_BOOT__ (set by
// the line injected just before this script), which is taken and removed here
// so page scripts never see the key.
(function () {
  'use strict';
  var boot = window.__FENNICK_BOOT__;
  try { delete window.__FENNICK_BOOT__; } catch (e) { /* not configurable */ }
  if (!boot || window.__VANTREL_INTERNALS__) return;
  var key = boot.key;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.fennick;
  var post = handler ? handler.postMessage.bind(handler) : null;
  var nativeFetch = window.fetch.bind(window);

  function settle(text) {
    var r;
    try { r = JSON.parse(text); } catch (e) { throw 'invalid answer from the shell: ' + e; }
    if (r.ok) return r.value;
    throw r.error;
  }

  function isBytes(a) {
    return a instanceof Uint8Array || a instanceof ArrayBuffer || ArrayBuffer.isView(a);
  }

  function invoke(cmd, args, options) {
    if (args === undefined) args = {};
    if (isBytes(args)) {
      var headers = {};
      var extra = (options && options.headers) || {};
      Object.keys(extra).forEach(function (k) { headers[k] = String(extra[k]); });
      headers['x-fennick-key'] = key;
      return nativeFetch(boot.ipcPath + encodeURIComponent(cmd), {
        method: 'POST', body: args, headers: headers, cache: 'no-store',
      }).then(function (res) { return res.text(); }).then(settle);
    }
    var text;
    try { text = JSON.stringify({ key: key, cmd: String(cmd), args: args }); }
    catch (e) { return Promise.reject(String(e)); }
    if (!post) return Promise.reject('the shell bridge is not available');
    return post(text).then(settle);
  }

  // Events: name -> {id: handler}
  var listeners = Object.create(null);
  var nextId = 1;
  function listen(event, handler) {
    var id = nextId++;
    (listeners[event] = listeners[event] || {})[id] = handler;
    return Promise.resolve(function () {
      if (listeners[event]) delete listeners[event][id];
    });
  }
  function deliver(event, payload) {
    var set = listeners[event];
    if (!set) return;
    Object.keys(set).forEach(function (id) {
      try { set[id]({ event: event, id: Number(id), payload: payload }); }
      catch (e) { console.error(e); }
    });
  }

  function convertFileSrc(filePath, protocol) {
    var scheme = protocol || 'asset';
    return scheme + '://localhost/' + encodeURIComponent(filePath);
  }

  // Media elements cannot load from a custom scheme here: asset URLs given to
  // <video>, <audio> and <source> go to the shell's loopback media server.
  var assetPrefix = 'asset://localhost/';
  function mediaUrl(v) {
    if (typeof v === 'string' && boot.mediaBase && v.indexOf(assetPrefix) === 0)
      return boot.mediaBase + v.slice(assetPrefix.length);
    return v;
  }
  [window.HTMLMediaElement, window.HTMLSourceElement].forEach(function (C) {
    if (!C) return;
    var d = Object.getOwnPropertyDescriptor(C.prototype, 'src');
    if (!d || !d.set) return;
    Object.defineProperty(C.prototype, 'src', {
      configurable: true, enumerable: d.enumerable, get: d.get,
      set: function (v) { d.set.call(this, mediaUrl(v)); },
    });
  });
  var setAttribute = Element.prototype.setAttribute;
  Element.prototype.setAttribute = function (name, value) {
    if ((this instanceof HTMLMediaElement || this instanceof HTMLSourceElement) &&
        String(name).toLowerCase() === 'src')
      value = mediaUrl(String(value));
    return setAttribute.call(this, name, value);
  };

  var internals = {
    invoke: invoke,
    listen: listen,
    convertFileSrc: convertFileSrc,
    // The command that takes a stream frame's bytes here: a byte body comes
    // over the page's own scheme, which skips the network process the
    // ingest's HTTP server is reached through.
    streamFrameCommand: 'ffmpeg_push_stream_frame',
    metadata: { currentWindow: { label: boot.label }, currentWebview: { label: boot.label } },
  };
  Object.defineProperty(internals, '__deliver', { value: deliver });
  Object.defineProperty(window, '__VANTREL_INTERNALS__', { value: internals, configurable: true });
  Object.defineProperty(window, '__VANTREL__', {
    value: { core: { invoke: invoke, convertFileSrc: convertFileSrc }, event: { listen: listen } },
    configurable: true,
  });
})();
