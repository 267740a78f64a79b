// SPDX-License-Identifier: MIT
// The page's own operations for its tests and benchmarks, each a function called by name from
// Python (page.py: Page.call, or script() for a bare browser). `qt` holds the names of Qt's
// elements (tests/web/pagetest/qt_elements.py), which page.py declares before these.

// Qt draws the window in this shadow root.
function shadow() {
  return document.querySelector(qt.SHADOW_CONTAINER).shadowRoot;
}

function canvas() {
  return shadow().querySelector(qt.CANVAS);
}

// 'loading', 'running' or 'problem', as the page says of itself.
function state() {
  return document.body.dataset.state;
}

// The page's word on what went wrong, or its loading text.
function status() {
  return document.getElementById('status').textContent;
}

// The download's progress under the window: [shown, the bar's value, the text beside it].
function progress() {
  const bar = document.getElementById('progress-bar');
  return [!document.getElementById('progress').hidden, bar.value,
    document.getElementById('progress-text').textContent];
}

// Milliseconds from the start of the download until Qt was up.
function loadedAfter() {
  return document.body.dataset.loadedAfter;
}

// The window's pixels as [width, height, RGB bytes in base64].
function capture() {
  const { width, height } = canvas();
  const rgba = canvas().getContext('2d').getImageData(0, 0, width, height).data;
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4) {
    rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2];
  }
  let text = '';
  for (let i = 0; i < rgb.length; i += 0x8000)
    text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return [width, height, btoa(text)];
}

// Resolves, polling each frame, once the window's canvas holds a pixel that is not blank:
// [ms since navigation, ms from the download's start until Qt was up]; null after 120 s.
function firstPaint() {
  return new Promise((done) => {
    const look = () => {
      const host = document.querySelector(qt.SHADOW_CONTAINER);
      const painted = host?.shadowRoot?.querySelector(qt.CANVAS);
      if (painted && painted.width) {
        const data = painted.getContext('2d')
          .getImageData(0, 0, painted.width, painted.height).data;
        for (let i = 3; i < data.length; i += 4 * 97) {
          if (data[i]) {
            done([performance.now(), Number(loadedAfter())]);
            return;
          }
        }
      }
      if (performance.now() > 120000) {
        done(null);
        return;
      }
      requestAnimationFrame(look);
    };
    look();
  });
}

// Qt's mirror of the shown buttons for screen readers: [caption, x, y, w, h] each.
function mirroredButtons() {
  return [...shadow().querySelectorAll(`${qt.A11Y_CONTAINER} > button`)]
    .filter((b) => b.ariaHidden !== 'true')
    .map((b) => [b.textContent, parseInt(b.style.left), parseInt(b.style.top),
      parseInt(b.style.width), parseInt(b.style.height)]);
}

// A screen reader's move of the focus to the mirror of the button of that caption.
function focusMirroredButton(caption) {
  [...shadow().querySelectorAll(`${qt.A11Y_CONTAINER} > button`)]
    .find((button) => button.textContent === caption).focus();
}

// [role, text] of the focused element, through the shadow roots; [] for none.
function focusedElement() {
  let element = document.activeElement;
  while (element && element.shadowRoot && element.shadowRoot.activeElement)
    element = element.shadowRoot.activeElement;
  return element && element !== document.body
    ? [element.getAttribute('role') || element.localName, element.textContent]
    : [];
}

// The page's focus taken from the element that has it, to nothing: as Orca, stopped reading the
// page on, leaves it when it sets its caret in a text that takes no focus.
function dropFocus() {
  let element = document.activeElement;
  while (element && element.shadowRoot && element.shadowRoot.activeElement)
    element = element.shadowRoot.activeElement;
  element.blur();
}

// A screen reader's move of the focus as a key stops its reading, to the mirror of the button
// of that caption: as the key of that code goes down ('down'), or a moment after it has come up
// ('up'), when the window has answered it. Keeps in window.focusAfterMove where the page's focus
// is as the move returns.
function moveFocusAtKey(caption, code, moment) {
  const type = moment === 'down' ? 'keydown' : 'keyup';
  const move = () => {
    focusMirroredButton(caption);
    window.focusAfterMove = focusedElement();
  };
  const atKey = (event) => {
    if (event.code !== code)
      return;
    document.removeEventListener(type, atKey, true);
    if (moment === 'down')
      move();
    else
      setTimeout(move, 20);
  };
  document.addEventListener(type, atKey, true);
}

function focusAfterMove() {
  return window.focusAfterMove;
}

// From now on, keeps in window.focusMoves the text of each element of the mirror that takes the
// page's focus, in turn: each is a focus a screen reader is told of.
function watchFocus() {
  window.focusMoves = [];
  shadow().addEventListener('focusin', (event) => window.focusMoves.push(event.target.textContent),
    true);
}

function focusMoves() {
  return window.focusMoves;
}

// From now on, keeps in window.heard what a screen reader is handed from the live region: it
// reads the region when its text changes, so each change to a text that is not empty, as the
// page leaves it at the end of a task, adds the region's sentences then.
function listen() {
  const region = document.getElementById('spoken');
  let last = region.textContent;
  window.heard = [];
  new MutationObserver(() => {
    if (region.textContent !== last && region.textContent !== '')
      window.heard.push(...[...region.querySelectorAll('span')]
        .map((sentence) => sentence.textContent));
    last = region.textContent;
  }).observe(region, { childList: true, subtree: true, characterData: true });
}

function heard() {
  return window.heard;
}

// The window's client area in the viewport: [x, y, w, h].
function windowRect() {
  const r = canvas().getBoundingClientRect();
  return [r.left, r.top, r.width, r.height];
}

// [x, y, w, h] in the viewport of each shown element that selector names, out to the whole
// pixels its edges touch.
function elementRects(selector) {
  return [...document.querySelectorAll(selector)]
    .map((e) => e.getBoundingClientRect()).filter((r) => r.width && r.height)
    .map((r) => [Math.floor(r.left), Math.floor(r.top),
      Math.ceil(r.right) - Math.floor(r.left), Math.ceil(r.bottom) - Math.floor(r.top)]);
}

function viewportSize() {
  return [innerWidth, innerHeight];
}

function scrollSize() {
  return [document.documentElement.scrollWidth, document.documentElement.scrollHeight];
}

// The id of what lies at the middle of the viewport, up to the page's screen.
function atCentre() {
  return document.elementFromPoint(innerWidth / 2, innerHeight / 2).closest('#screen')?.id;
}

// The Content-Type of the page's icon, as the server sends it; false where it is not found.
async function iconType() {
  const answer = await fetch(document.querySelector('link[rel=icon]').href);
  return answer.ok && answer.headers.get('Content-Type');
}

// The texts of the page's shown problem messages.
function shownProblems() {
  return [...document.querySelectorAll('.problem')]
    .filter((e) => e.getBoundingClientRect().height).map((e) => e.innerText);
}

// [path, decodedBodySize] of each resource the page took with a body.
function resourceBodies() {
  return performance.getEntriesByType('resource').filter((e) => e.decodedBodySize)
    .map((e) => [new URL(e.name).pathname.slice(1), e.decodedBodySize]);
}

// [the manifest's address, the manifest].
async function manifest() {
  const link = document.querySelector('link[rel=manifest]');
  return [link.href, await (await fetch(link.href)).json()];
}

// The Content-Type of the file at src (against base) and its first 24 bytes in base64.
async function fileHead(src, base) {
  const answer = await fetch(new URL(src, base));
  const bytes = new Uint8Array(await answer.arrayBuffer()).subarray(0, 24);
  return [answer.headers.get('Content-Type'), btoa(String.fromCharCode(...bytes))];
}

function secureContext() {
  return [isSecureContext, 'serviceWorker' in navigator];
}

// [the state of the page's worker once it alone is there, active, else false; the names of
// the browser's caches].
async function workerState() {
  const registration = await navigator.serviceWorker.getRegistration();
  return [registration && !registration.installing && !registration.waiting &&
    registration.active && registration.active.state, await caches.keys()];
}

// What another page of the same origin may do: put a file of its own into the cache `name`, in
// place of the file at `path` (relative to this page), as JavaScript of `script`.
async function plantInCache(name, path, script) {
  const cache = await caches.open(name);
  await cache.put(new URL(path, location.href).href,
    new Response(script, { headers: { 'Content-Type': 'text/javascript' } }));
  return (await (await cache.match(new URL(path, location.href).href)).text()) === script;
}

// The browser's check for a new worker, as a visit makes it, and the install it starts:
// [how the new worker ended, 'none' if none came; the names of the browser's caches].
async function workerUpdate() {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  const worker = registration.installing || registration.waiting;
  if (worker) {
    await new Promise((settled) => {
      const check = () => ['redundant', 'activated'].includes(worker.state) && settled();
      worker.addEventListener('statechange', check);
      check();
    });
  }
  return [worker ? worker.state : 'none', await caches.keys()];
}
