// Makes the page an installable game that plays offline after the first visit (sw.js), and
// offers a newer build when one has arrived, instead of mixing it into a running game.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      function offer(worker) {
        if (!worker || !navigator.serviceWorker.controller) return;  // the first install: nothing to switch from
        var note = document.createElement('button');
        note.id = 'update';
        note.textContent = 'A new version is ready: tap to restart';
        note.style.cssText = 'position:fixed;left:50%;bottom:16px;transform:translateX(-50%);z-index:10;' +
          'padding:14px 22px;border:0;border-radius:12px;background:#e8552a;color:#fff;font:16px sans-serif';
        note.onclick = function () { worker.postMessage('switch-build'); };
        document.body.appendChild(note);
      }
      if (registration.waiting) offer(registration.waiting);
      registration.addEventListener('updatefound', function () {
        var incoming = registration.installing;
        incoming.addEventListener('statechange', function () {
          if (incoming.state === 'installed') offer(incoming);
        });
      });
      // A newer build took over: start it whole. (The first worker taking over a page that had
      // none changes nothing that runs.)
      var hadController = !!navigator.serviceWorker.controller, reloading = false;
      navigator.serviceWorker.addEventListener('controllerchange', function () {
        if (!hadController) { hadController = true; return; }
        if (!reloading) { reloading = true; location.reload(); }
      });
    }).catch(function (e) { console.warn('offline copy unavailable: ' + e); });
  });
})();
