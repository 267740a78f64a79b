#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""WebKitGTK, the engine of Safari and of every browser on an iPad, as one more browser of the
page's tests: the same calls as tests/web/driver/driver.mjs (a request a line on standard
input, as JSON, and its answer a line on standard output), for tests/web/pagetest/browser.py.

    webkit_browser.py WIDTH HEIGHT [--no-scripts] [HOST...]

A window of WebKit's own GTK API, not its WebDriver: Debian's WebKitWebDriver speaks no
WebDriver BiDi, so it can neither run a script before the page's own nor hand over the
console. Here a user script does both, and the page is served as it is. The window is on
$DISPLAY, which should be an X session of its own (tests/harness/x-session.sh): keys and the mouse
are real X input through xdotool, as a pupil's are, to the window that has the focus. No
touch input: WebKitGTK takes a touchscreen's events from GTK alone, which nothing here makes.
Each HOST is a name that resolves to 127.0.0.1, through a proxy of this program's own.
"""

import base64
import json
import os
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import urllib.parse

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

# Runs first in every document: hands the page's warnings and errors, its uncaught errors and
# refused resources, to this program, as a browser's console shows them.
CONSOLE = r'''(() => {
  const handler = window.webkit.messageHandlers.console;
  const send = (text) => handler.postMessage(String(text));
  for (const kind of ['warn', 'error']) {
    const original = console[kind].bind(console);
    console[kind] = (...args) => { send(args.map(String).join(' ')); original(...args); };
  }
  addEventListener('error', (event) => {
    if (event.error || event.message) send(event.message || event.error);
    else if (event.target && event.target.src) send(`failed to load ${event.target.src}`);
  }, true);
  addEventListener('unhandledrejection', (event) => send(`unhandled rejection: ${event.reason}`));
  document.addEventListener('securitypolicyviolation', (event) =>
    send(`refused by the Content-Security-Policy (${event.violatedDirective}): ` +
         event.blockedURI));
})();'''


# How a call fails once the page's web process has ended under it; the page's suite runs a test
# that fails so once more (tests/web/CMakeLists.txt).
ENDED = "WebKitGTK's web process ended"


class Proxy(socketserver.ThreadingTCPServer):
    """Takes the browser's requests for HOSTS to the loopback, one request a connection."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, hosts):
        self.hosts = set(hosts)
        super().__init__(('127.0.0.1', 0), ProxyHandler)


class ProxyHandler(socketserver.StreamRequestHandler):
    def handle(self):
        head = b''
        while b'\r\n\r\n' not in head:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            head += chunk
        head, body = head.split(b'\r\n\r\n', 1)
        request, *headers = head.decode('latin-1').split('\r\n')
        method, target, version = request.split(' ')
        url = urllib.parse.urlsplit(target)
        if url.hostname not in self.server.hosts:
            self.request.sendall(b'HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n')
            return
        headers = [h for h in headers if not h.lower().startswith(('connection:',
                                                                    'proxy-connection:'))]
        path = urllib.parse.urlunsplit(('', '', url.path or '/', url.query, ''))
        head = '\r\n'.join([f'{method} {path} {version}', *headers, 'Connection: close'])
        with socket.create_connection(('127.0.0.1', url.port or 80)) as server:
            server.sendall(head.encode('latin-1') + b'\r\n\r\n' + body)
            # A request with a body sends it whole before the answer comes.
            server.settimeout(None)
            while data := server.recv(65536):
                self.request.sendall(data)


class WebKitBrowser:
    def __init__(self, width, height, scripts, hosts):
        self.warnings = []
        self.preload = None
        self.profile = tempfile.mkdtemp(prefix='page-webkit-')
        manager = WebKit2.WebsiteDataManager(base_data_directory=self.profile,
                                             base_cache_directory=self.profile)
        context = WebKit2.WebContext.new_with_website_data_manager(manager)
        context.set_cache_model(WebKit2.CacheModel.DOCUMENT_VIEWER)
        self.proxy = Proxy(hosts)
        threading.Thread(target=self.proxy.serve_forever, daemon=True).start()
        if hosts:
            # Every other name goes straight out, as it would without the proxy.
            manager.set_network_proxy_settings(
                WebKit2.NetworkProxyMode.CUSTOM, WebKit2.NetworkProxySettings.new(
                    f'http://127.0.0.1:{self.proxy.server_address[1]}',
                    ['localhost', '127.0.0.1', '::1']))
        self.content = WebKit2.UserContentManager()
        self.content.register_script_message_handler('console')
        self.content.connect('script-message-received::console',
                             lambda _, message: self.warnings.append(
                                 message.get_js_value().to_string()))
        self.content.add_script(WebKit2.UserScript.new(
            CONSOLE, WebKit2.UserContentInjectedFrames.ALL_FRAMES,
            WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView(web_context=context, user_content_manager=self.content)
        settings = self.view.get_settings()
        # Scripts off, as a pupil's browser may have them; this program's calls still run.
        settings.set_enable_javascript(scripts)
        # Where the page may run none, these calls run in a world of their own, which sees its
        # document but none of its scripts' variables.
        self.world = None if scripts else 'cell-structure-tests'
        settings.set_enable_developer_extras(False)
        self.view.connect('resource-load-started', self.resource_started)
        # Debian's WebKitGTK 2.54 at times aborts the page's web process in Skia as the page
        # starts ("Unable to load module sksl_rt_shader", "integer is too large: 255": about
        # one test in thirty here, never with a plain page). Said as such, not as the failed
        # call it makes; the next load starts a new process.
        self.ended = self.loading = None
        self.view.connect('web-process-terminated', self.process_ended)
        # The page's titles (its grips', its maximise button's) would show as GTK's tooltips,
        # windows over the view that a shot of the screen takes in: none.
        self.view.connect('notify::has-tooltip',
                          lambda view, _: view.get_has_tooltip() and view.set_has_tooltip(False))
        self.window = Gtk.Window(title='WebKitGTK')
        self.window.set_default_size(width, height)
        self.window.add(self.view)
        self.window.show_all()
        self.pending = None

    def process_ended(self, _view, reason):
        self.ended = f"{ENDED} ({reason.value_nick})"
        print(f'webkit_browser.py: {self.ended}', file=sys.stderr, flush=True)
        if self.loading:
            self.loading(self.ended)

    def resource_started(self, _view, resource, _request):
        def failed(_resource, error):
            # A load this program or the page stopped is no fault.
            if not error.matches(WebKit2.network_error_quark(),
                                 WebKit2.NetworkError.CANCELLED):
                self.warnings.append(f'failed to load {resource.get_uri()}: {error.message}')

        def finished(_resource):
            response = resource.get_response()
            if response and response.get_status_code() >= 400:
                self.warnings.append(f'{response.get_status_code()}: {resource.get_uri()}')
        resource.connect('failed', failed)
        resource.connect('finished', finished)

    def window_id(self):
        return str(self.window.get_window().get_xid())

    def xdotool(self, *args):
        subprocess.run(['xdotool', *args], check=True, capture_output=True)

    # Each operation calls done(value) or done(error=...) once, now or later.
    def version(self, done):
        done('WebKitGTK ' + '.'.join(str(f()) for f in (
            WebKit2.get_major_version, WebKit2.get_minor_version, WebKit2.get_micro_version)))

    def open(self, done, url, preload=None):
        self.warnings, self.ended = [], None
        if preload:
            self.preload = WebKit2.UserScript.new(
                preload, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                WebKit2.UserScriptInjectionTime.START, None, None)
            self.content.add_script(self.preload)

        def changed(view, event):
            if event == WebKit2.LoadEvent.FINISHED:
                finish()

        def failed(view, event, uri, error):
            finish(f'{uri}: {error.message}')
            return True

        def finish(error=None):
            self.loading = None
            for handler in handlers:
                self.view.disconnect(handler)
            if self.preload:
                self.content.remove_script(self.preload)
                self.preload = None
            done(error=error) if error else done(None)
        handlers = [self.view.connect('load-changed', changed),
                    self.view.connect('load-failed', failed)]
        self.loading = finish
        self.view.load_uri(url)

    def run(self, done, script, args):
        if self.ended:
            done(error=self.ended)
            return
        body = (f'const value = await (async function () {{\n{script}\n}})'
                f'.apply(null, {json.dumps(args)});\n'
                'return value === undefined ? null : JSON.stringify(value);')

        def finished(view, result):
            try:
                value = view.call_async_javascript_function_finish(result)
            except GLib.Error as error:
                # A call the process's end cut short ("Unsupported result type") can be
                # answered before the end itself is signalled: a moment for that to come.
                message = error.message

                def report():
                    done(error=self.ended or message)
                    return False
                GLib.timeout_add(1000, report)
                return
            done(None if value.is_null() or value.is_undefined() else
                 json.loads(value.to_string()))
        self.view.call_async_javascript_function(body, -1, None, self.world, None, None,
                                                 finished)

    def title(self, done):
        done(self.view.get_title() or '')

    def viewport(self, done, width, height):
        self.window.resize(width, height)

        def check(tries=[0]):
            allocation = self.view.get_allocation()
            if (allocation.width, allocation.height) == (width, height):
                done(None)
                return False
            tries[0] += 1
            if tries[0] > 200:
                done(error=f'the window stayed {allocation.width}x{allocation.height}')
                return False
            return True
        GLib.timeout_add(25, check)

    def screenshot(self, done):
        # What the X server shows of the window, whose client area is the view, once the
        # page's last frame has reached it: two frames on.
        def shoot(value=None, error=None):
            shot = subprocess.run(['import', '-silent', '-window', self.window_id(), 'png:-'],
                                  check=True, capture_output=True).stdout
            done(base64.b64encode(shot).decode())
        self.run(shoot, 'await new Promise((frame) => requestAnimationFrame(() => '
                 'requestAnimationFrame(frame)));', [])

    def mouse(self, done, steps):
        for kind, *at in steps:
            if kind == 'move':
                self.xdotool('mousemove', '--window', self.window_id(), *map(str, at))
            else:
                self.xdotool(f'mouse{kind}', '1')
        self.settle(done)

    def keys(self, done, keys):
        for key in keys:
            self.xdotool('key', key)
        self.settle(done)

    def settle(self, done):
        # The X events are queued for this process: answered once GTK has taken them.
        GLib.timeout_add(30, lambda: done(None) and False)

    def touch(self, done, **_):
        done(error='WebKitGTK here takes no touch input')

    def cdp(self, done, **_):
        done(error='WebKitGTK has no DevTools protocol')

    def warnings_(self, done):
        taken, self.warnings = self.warnings, []
        done(taken)


def main():
    width, height, *rest = sys.argv[1:]
    browser = WebKitBrowser(int(width), int(height), '--no-scripts' not in rest,
                            [a for a in rest if not a.startswith('--')])
    requests = []

    def answer(reply):
        sys.stdout.write(json.dumps(reply) + '\n')
        sys.stdout.flush()

    def next_request():
        if browser.pending or not requests:
            return
        request = requests.pop(0)
        op = request.pop('op')
        browser.pending = op

        def done(value=None, error=None):
            browser.pending = None
            answer({'error': error} if error else {'value': value})
            GLib.idle_add(lambda: next_request() and False)
        try:
            method = getattr(browser, 'warnings_' if op == 'warnings' else op)
            method(done, **request)
        except Exception as error:  # a fault of this program's, answered as one
            done(error=f'{type(error).__name__}: {error}')

    def readable(channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        requests.append(json.loads(line))
        next_request()
        return True

    def ready():
        # The window on top and with the keyboard's focus, as a pupil's browser is.
        subprocess.run(['xdotool', 'windowactivate', '--sync', browser.window_id()],
                       capture_output=True)
        browser.version(lambda value: answer({'ready': value}))
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                          GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                          readable)
        return False
    GLib.idle_add(ready)
    Gtk.main()
    browser.proxy.shutdown()
    subprocess.run(['rm', '-rf', browser.profile])


if __name__ == '__main__':
    os.environ.setdefault('WEBKIT_DISABLE_COMPOSITING_MODE', '1')
    main()
