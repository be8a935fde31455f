// Download progress while the game's files arrive: the program (wreckfield.wasm) and the
// game data (wreckfield.data) are fetched here, counted by bytes on the page's status line,
// and handed to the game when complete (Module.wasmBinary, Module.getPreloadedPackage), so
// nothing is downloaded twice. Then the game's script starts. Module comes from index.html.
(function () {
  var files = ['wreckfield.wasm', 'wreckfield.data'];
  var status = document.getElementById('status');
  var loaded = {}, total = {}, bodies = {};

  function mb(n) { return (n / 1048576).toFixed(1); }
  function show() {
    var have = 0, need = 0, known = true;
    files.forEach(function (f) {
      have += loaded[f] || 0;
      if (total[f] > 0) need += total[f]; else known = false;
    });
    var text = 'Loading… ' + mb(have) + ' MB';
    if (known && need > 0) text += ' of ' + mb(need) + ' MB (' + Math.min(99, Math.floor(100 * have / need)) + '%)';
    status.textContent = text;
    window.gameDownload = {loaded: have, total: known ? need : 0};
  }

  function fetchCounted(name) {
    return fetch(name).then(function (r) {
      if (!r.ok) throw new Error(name + ': ' + r.status + ' ' + r.statusText);
      // A compressed transfer's length is not the length of what the body yields.
      var len = parseInt(r.headers.get('Content-Length') || '0', 10);
      total[name] = r.headers.get('Content-Encoding') ? 0 : len;
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      var reader = r.body.getReader(), parts = [], got = 0;
      function pump() {
        return reader.read().then(function (step) {
          if (step.done) {
            var out = new Uint8Array(got), at = 0;
            parts.forEach(function (p) { out.set(p, at); at += p.length; });
            return out.buffer;
          }
          parts.push(step.value);
          got += step.value.length;
          loaded[name] = got;
          show();
          return pump();
        });
      }
      return pump();
    }).then(function (buffer) {
      loaded[name] = total[name] = buffer.byteLength;
      bodies[name] = buffer;
      show();
    });
  }

  show();
  Promise.all(files.map(fetchCounted)).then(function () {
    Module.wasmBinary = new Uint8Array(bodies['wreckfield.wasm']);
    var data = bodies['wreckfield.data'];
    Module.getPreloadedPackage = function (name) {
      // Handed over once; the game keeps its own copy in its file system.
      if (!/wreckfield\.data$/.test(name) || !data) return null;
      var d = data;
      data = null;
      return d;
    };
    status.textContent = 'Starting…';
    var s = document.createElement('script');
    s.src = 'wreckfield.js';
    s.onerror = function () { status.textContent = 'The game could not be loaded: reload the page.'; };
    document.body.appendChild(s);
  }).catch(function (e) {
    status.textContent = 'The game could not be loaded (' + e.message + '): reload the page.';
    window.gameError = String(e.message);
  });
})();
