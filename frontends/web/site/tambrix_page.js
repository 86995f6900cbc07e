// The page around the program: the canvas it draws on, the keys it reads, the speaker, and the
// folder of its files, kept in the browser (IndexedDB) and offered for download.
(function () {
  'use strict';
  const folder = '/tambrix';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const view = document.getElementById('view');
  const statusLine = document.getElementById('status');
  const runAgain = document.getElementById('run-again');
  const fileList = document.getElementById('files');
  const upload = document.getElementById('upload');
  const notice = document.getElementById('notice');
  const log = document.getElementById('log');
  const screenText = document.getElementById('screen-text');

  // The keys the PC has, by place; the rest stay the browser's.
  const pcKeys = /^(Escape|Digit\d|Minus|Equal|Backspace|Tab|Key[A-Z]|BracketLeft|BracketRight|Enter|Semicolon|Quote|Backquote|Backslash|IntlBackslash|Comma|Period|Slash|Space|F[1-9]|F1[0-2]|Insert|Home|PageUp|Delete|End|PageDown|ArrowUp|ArrowDown|ArrowLeft|ArrowRight|Numpad(\d|Divide|Multiply|Subtract|Add|Enter|Decimal)|Pause)$/;

  let viewPixels = null;
  const browserKeys = /^(Equal|Minus|Digit0|NumpadAdd|NumpadSubtract|Numpad0)$/;

  let FS = null;
  let audio = null, oscillator = null;
  let syncing = false, syncAgain = false;
  let fileUrls = [];

  // What the tests read: the figures of the run.
  const figures = window.tambrixFigures = {
    openingMs: null, // from navigation start to the first frame showing text
    echoMs: [],      // from a key press to the next frame the program drew
    echoFrameMs: [], // and to the browser's frame that shows it
    frames: 0,
    syncs: 0,        // folder saves finished
    exitCode: null,
  };
  let keyDownAt = null;

  function say(text) { notice.textContent = text; }
  function addLog(text) { log.textContent += text + '\n'; }

  // ---- the screen ----
  const page = {
    inputs: [],
    wake: null,
    draw(heap, rgba, w, h, cssW, cssH, first, last) {
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        first = 0;
        last = h - 1;
      }
      const dpr = window.devicePixelRatio || 1;
      const styleW = cssW / dpr + 'px', styleH = cssH / dpr + 'px';
      if (canvas.style.width !== styleW) canvas.style.width = styleW;
      if (canvas.style.height !== styleH) canvas.style.height = styleH;
      // A whole multiple is copied dot for dot; a frame shrunk to a small view is smoothed.
      const rendering = cssW < w ? 'auto' : 'pixelated';
      if (canvas.style.imageRendering !== rendering) canvas.style.imageRendering = rendering;
      const rows = last - first + 1;
      const pixels = new Uint8ClampedArray(heap.buffer, rgba + first * w * 4, rows * w * 4);
      context.putImageData(new ImageData(pixels, w, rows), 0, first);
      if (keyDownAt !== null) {
        const at = keyDownAt;
        keyDownAt = null;
        figures.echoMs.push(performance.now() - at);
        // On the screen with the frame the browser paints next.
        requestAnimationFrame(function () { figures.echoFrameMs.push(performance.now() - at); });
      }
    },
    // Measured only when the view changes: reading a size lays the page out.
    viewSize() {
      if (viewPixels === null) {
        const dpr = window.devicePixelRatio || 1;
        const w = Math.min(Math.floor(view.clientWidth * dpr), 32767);
        const h = Math.min(Math.floor(view.clientHeight * dpr), 65535);
        viewPixels = (w << 16) | h;
      }
      return viewPixels;
    },
    // The program's word that says keys are waiting, so that its polls need not ask.
    keysWord: 0,
    screenText(text, mode) {
      screenText.textContent = text;
      screenText.dataset.mode = mode;
      if (figures.openingMs === null && text.trim() !== '') figures.openingMs = performance.now();
    },
    frameDone() { figures.frames++; },
    sound(hz) {
      if (!audio) return;
      if (oscillator) { oscillator.stop(); oscillator = null; }
      if (hz <= 0) return;
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = hz;
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
    },
    takeKey() { return page.inputs.length ? page.inputs.shift() : null; },
    waitInput(ms) {
      return new Promise(function (resolve) {
        const done = function () { clearTimeout(timer); page.wake = null; resolve(); };
        const timer = setTimeout(done, Math.max(ms, 0));
        page.wake = done;
      });
    },
  };

  // ---- keys ----
  document.addEventListener('keydown', function (event) {
    const t = event.target;
    if (t && t !== document.body && t !== canvas && /^(INPUT|BUTTON|A|SELECT|TEXTAREA)$/.test(t.tagName)) return;
    if (event.metaKey || event.isComposing || !pcKeys.test(event.code)) return;
    // The browser's zoom and its developer keys stay the browser's.
    if (event.ctrlKey && (event.shiftKey || browserKeys.test(event.code))) return;
    event.preventDefault();
    if (!audio && window.AudioContext) audio = new AudioContext();  // sound may start with a key
    if (audio && audio.state === 'suspended') audio.resume();
    if (figures.exitCode !== null) return;  // the run is over: nobody reads keys
    const mods = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
    page.inputs.push({ code: event.code, key: event.key, mods: mods });
    if (page.keysWord && page.heap) page.heap()[page.keysWord >> 2] = 1;
    if (keyDownAt === null) keyDownAt = performance.now();
    if (page.wake) page.wake();
  });

  // ---- the folder ----
  function saveFolder() {
    if (!FS) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    const fs = FS;
    fs.syncfs(false, function (err) {
      syncing = false;
      if (err) say('The files could not be kept in this browser (' + err + '): download them now.');
      else figures.syncs++;
      listFiles();
      if (syncAgain) { syncAgain = false; saveFolder(); }
    });
  }

  function listFiles() {
    if (!FS) return;
    for (const url of fileUrls) URL.revokeObjectURL(url);
    fileUrls = [];
    fileList.textContent = '';
    let names = [];
    try { names = FS.readdir(folder).filter(function (n) { return n !== '.' && n !== '..'; }); } catch (e) { return; }
    names.sort();
    for (const name of names) {
      const path = folder + '/' + name;
      let stat;
      try { stat = FS.stat(path); } catch (e) { continue; }
      if (!FS.isFile(stat.mode)) continue;
      const data = FS.readFile(path);
      const url = URL.createObjectURL(new Blob([data], { type: name.endsWith('.png') ? 'image/png' : 'application/octet-stream' }));
      fileUrls.push(url);
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.textContent = name;
      item.appendChild(link);
      item.appendChild(document.createTextNode(' (' + stat.size + (stat.size === 1 ? ' byte)' : ' bytes)')));
      fileList.appendChild(item);
    }
  }

  // A DOS name: up to 8 characters, a dot and up to 3, none of them a space or reserved.
  const dosChar = "[A-Za-z0-9_$~!#%&'(){}@^`-]";
  const dosName = new RegExp('^' + dosChar + '{1,8}(\\.' + dosChar + '{0,3})?$');
  function dosAlias(name, taken) {
    const dot = name.lastIndexOf('.');
    const clean = function (s) { return s.replace(new RegExp('(?!' + dosChar + ').', 'g'), '').toLowerCase(); };
    const stem = clean(dot > 0 ? name.slice(0, dot) : name) || 'file';
    const ext = dot > 0 ? clean(name.slice(dot + 1)).slice(0, 3) : '';
    for (let n = 1; ; n++) {
      const tail = '~' + n;
      const alias = stem.slice(0, 8 - tail.length) + tail + (ext ? '.' + ext : '');
      if (!taken(alias)) return alias;
    }
  }

  upload.addEventListener('change', async function () {
    if (!FS) return;
    const said = [];
    for (const file of Array.from(upload.files)) {
      const data = new Uint8Array(await file.arrayBuffer());
      let name = file.name;
      if (!dosName.test(name)) {
        name = dosAlias(name, function (n) { try { FS.stat(folder + '/' + n); return true; } catch (e) { return false; } });
        said.push('"' + file.name + '" has no DOS name (8 characters, a dot, 3): it is here as ' + name + ', the name to type in TAMBRIX.');
      }
      try {
        // A file of that name is kept as the program keeps a file it replaces: with '~' added.
        const target = folder + '/' + name;
        let exists = false;
        try { FS.stat(target); exists = true; } catch (e) { /* a new name */ }
        if (exists) {
          try { FS.unlink(target + '~'); } catch (e) { /* none kept yet */ }
          FS.rename(target, target + '~');
          said.push('The earlier ' + name + ' is kept as ' + name + '~.');
        }
        FS.writeFile(target, data);
      } catch (e) {
        said.push('"' + file.name + '" could not be added (' + e + ').');
      }
    }
    say(said.join(' '));
    upload.value = '';
    saveFolder();
  });

  // ---- the run ----
  function start() {
    runAgain.hidden = true;
    statusLine.textContent = 'starting';
    figures.exitCode = null;
    page.inputs = [];
    createTambrix({
      tambrixPage: page,
      canvas: canvas,
      print: function (text) { addLog(text); },
      printErr: function (text) { addLog(text); console.warn(text); },
      preRun: [function (m) {
        FS = m.FS;
        FS.mkdir(folder);
        FS.mount(FS.filesystems.IDBFS, {}, folder);
        // Every file the program closes, renames or removes is saved at once.
        const close = FS.close, rename = FS.rename, unlink = FS.unlink;
        FS.close = function (stream) {
          const wrote = (stream.flags & 3) !== 0 && stream.path && stream.path.indexOf(folder + '/') === 0;
          const result = close.apply(this, arguments);
          if (wrote) saveFolder();
          return result;
        };
        FS.rename = function () { const r = rename.apply(this, arguments); saveFolder(); return r; };
        FS.unlink = function () { const r = unlink.apply(this, arguments); saveFolder(); return r; };
        m.addRunDependency('folder');
        FS.syncfs(true, function (err) {
          if (err) say('The files of earlier runs could not be read from this browser (' + err + ').');
          FS.chdir(folder);
          listFiles();
          statusLine.textContent = 'running';
          m.removeRunDependency('folder');
        });
      }],
      onExit: function (code) { finished('exit code ' + code, code); },
      onAbort: function (what) { finished('the program stopped: ' + what, -1); },
    }).then(function () { canvas.focus(); },
            function (err) { finished('the program could not start: ' + err, -1); });
  }

  function finished(text, code) {
    statusLine.textContent = text;
    figures.exitCode = code;
    page.sound(0);
    runAgain.hidden = false;
    saveFolder();
  }

  // The program's exit unwinds it by a throw that ends in the page's lap once it has been
  // paused: that is its normal end, told by onExit, not an error.
  const isExit = function (what) { return what && what.name === 'ExitStatus'; };
  window.addEventListener('error', function (event) { if (isExit(event.error)) event.preventDefault(); });
  window.addEventListener('unhandledrejection', function (event) { if (isExit(event.reason)) event.preventDefault(); });

  // A new size is drawn at once, even while the program waits for a key.
  new ResizeObserver(function () { viewPixels = null; if (page.wake) page.wake(); }).observe(view);
  window.addEventListener('resize', function () { viewPixels = null; if (page.wake) page.wake(); });

  runAgain.addEventListener('click', function () { log.textContent = ''; start(); });
  start();
})();
