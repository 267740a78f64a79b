// SPDX-License-Identifier: MIT
// One headless browser, Chromium or Firefox ESR, driven through puppeteer-core for the page's
// Python tests (tests/web/pagetest/browser.py): a request a line on standard input, as JSON, and its
// answer a line on standard output. Chromium speaks the DevTools protocol, Firefox WebDriver
// BiDi; puppeteer gives both the same calls, so one test body serves both browsers.
//
//   node driver.mjs MODULES BROWSER WIDTH HEIGHT [--no-scripts] [--headed] [--screen-reader]
//                   [HOST...]
// MODULES is the folder npm installed package.json's libraries into (tests/harness/web-driver.sh);
// --no-scripts turns the browser's JavaScript off; --headed shows its window on $DISPLAY, as
// a pupil's is, for a screen reader to read; --screen-reader sets the browser up as
// docs/ru/administrator.md asks for a screen reader's user; each HOST is a name that resolves
// to 127.0.0.1, as a school's server name would to its server.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const [modules, browserName, width, height, ...rest] = process.argv.slice(2);
const scripts = !rest.includes('--no-scripts');
const headed = rest.includes('--headed');
const screenReader = rest.includes('--screen-reader');
const hosts = rest.filter((argument) => !argument.startsWith('--'));
const puppeteer = createRequire(path.join(modules, 'package.json'))('puppeteer-core');

const profile = fs.mkdtempSync(path.join(os.tmpdir(), `page-${browserName}-`));
const viewport = { width: Number(width), height: Number(height), deviceScaleFactor: 1 };
const launch = {
  headless: !headed,
  defaultViewport: viewport,
  userDataDir: profile,
};
const resolved = hosts.map((host) => `MAP ${host} 127.0.0.1`).join(', ');
if (browserName === 'chromium') {
  Object.assign(launch, {
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    args: [
      // No network here: nothing of the browser's own may try to reach out.
      '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--force-device-scale-factor=1',
      ...(hosts.length ? [`--host-resolver-rules=${resolved}`] : []),
      // Its accessibility on from the start: switched on only once it finds a screen reader,
      // Chromium tells Orca 43 twice more that the page has loaded, the last time a second or
      // three later, and Orca then loses what the window announces at that moment.
      ...(screenReader ? ['--force-renderer-accessibility'] : []),
      // The setuid sandbox refuses root; a user's sandbox stays on.
      ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
    ],
  });
} else if (browserName === 'firefox') {
  Object.assign(launch, {
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    extraPrefsFirefox: {
      'network.dns.localDomains': hosts.join(','),
      // (Firefox ESR has no command of WebDriver BiDi for this.)
      'javascript.enabled': scripts,
      // Nothing of the browser's own over the network.
      'app.update.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
    },
  });
} else {
  throw new Error(`no such browser: ${browserName}`);
}

const browser = await puppeteer.launch(launch);
// A page of its own, in place of the one the browser starts with: in Firefox that one never
// has the window's focus, and gets no focus events, as a pupil's page has while they use it.
const page = await browser.newPage();
for (const other of await browser.pages()) if (other !== page) await other.close();
await page.setViewport(viewport);
if (browserName === 'chromium' && !scripts) await page.setJavaScriptEnabled(false);
let warnings = [];
page.on('console', (message) => {
  if (message.type() === 'warn' || message.type() === 'error') warnings.push(message.text());
});
page.on('pageerror', (error) => warnings.push(String(error)));
let cdp = null;

// xdotool's names for the keys, puppeteer's for them.
const keyNames = { Tab: 'Tab', space: ' ', Return: 'Enter', shift: 'Shift' };

const operations = {
  version: async () => browser.version(),
  async open({ url, preload }) {
    warnings = [];
    const script = preload && (await page.evaluateOnNewDocument(preload));
    try {
      await page.goto(url, { waitUntil: 'load' });
    } finally {
      if (script) await page.removeScriptToEvaluateOnNewDocument(script.identifier);
    }
  },
  // A function body, as WebDriver's scripts are: `arguments` its arguments, its value (or
  // what the promise it returns settles to) the answer.
  run: async ({ script, args }) =>
    page.evaluate(`(async function () {\n${script}\n}).apply(null, ${JSON.stringify(args)})`),
  title: async () => page.title(),
  viewport: async ({ width, height }) => page.setViewport({ ...viewport, width, height }),
  screenshot: async () => page.screenshot({ encoding: 'base64', type: 'png' }),
  // Mouse steps: ['move', x, y], ['down'], ['up'].
  async mouse({ steps }) {
    for (const [kind, x, y] of steps) {
      if (kind === 'move') await page.mouse.move(x, y);
      else await page.mouse[kind]();
    }
  },
  // One finger: 'start' at (x, y), 'move' to (x, y), 'end'.
  async touch({ kind, x, y }) {
    if (kind === 'start') this.finger = await page.touchscreen.touchStart(x, y);
    else if (kind === 'move') await this.finger.move(x, y);
    else await this.finger.end();
  },
  // Keys by xdotool's names, "shift+Tab" held with its modifier.
  async keys({ keys }) {
    for (const key of keys) {
      const [modifier, name] = key.includes('+') ? key.split('+') : [null, key];
      if (modifier) await page.keyboard.down(keyNames[modifier]);
      await page.keyboard.press(keyNames[name]);
      if (modifier) await page.keyboard.up(keyNames[modifier]);
    }
  },
  warnings: async () => warnings.splice(0),
  // The DevTools protocol, which only Chromium has.
  async cdp({ method, params }) {
    if (browserName !== 'chromium') throw new Error(`${browserName} has no DevTools protocol`);
    cdp ??= await page.createCDPSession();
    return cdp.send(method, params ?? {});
  },
};

const answer = (reply) => process.stdout.write(JSON.stringify(reply) + '\n');
answer({ ready: await browser.version() });
for await (const line of readline.createInterface({ input: process.stdin })) {
  const { op, ...request } = JSON.parse(line);
  try {
    answer({ value: (await operations[op](request)) ?? null });
  } catch (error) {
    answer({ error: String(error?.message ?? error) });
  }
}
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
