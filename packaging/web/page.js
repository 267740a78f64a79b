// SPDX-License-Identifier: MIT
// Starts the program in the page, or says in Russian why it cannot.
'use strict';

(() => {
    const screen = document.getElementById('screen');
    const status = document.getElementById('status');

    // The window's client area at start, in CSS pixels: the page holds exactly the window.
    const windowSize = { width: 650, height: 565 };
    // The window's two faces, put where the program looks for faces the system lacks.
    const fonts = ['DejaVuSansCondensed.ttf', 'Z003-MediumItalic.otf'];

    const tellProblem = (text) => {
        screen.hidden = true;
        status.textContent = text;
        status.className = 'problem';
        document.body.dataset.state = 'problem';
    };

    class DownloadError extends Error {}

    const download = async (path) => {
        let response;
        try {
            response = await fetch(path);
        } catch (e) {
            throw new DownloadError(`нет связи с сервером (${path})`);
        }
        if (!response.ok)
            throw new DownloadError(`сервер ответил «${response.status} ${response.statusText}» на ${path}`);
        return response;
    };

    // Streaming compilation needs the server to call the file application/wasm; a school's
    // server may not, so the bytes are compiled whole then.
    const compileProgram = async () => {
        const response = await download('cell-structure.wasm');
        if (response.headers.get('Content-Type') === 'application/wasm')
            return WebAssembly.compileStreaming(response);
        return WebAssembly.compile(await response.arrayBuffer());
    };

    const loadScript = (src) => new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = src;
        script.onload = resolve;
        script.onerror = () => reject(new DownloadError(`не удалось получить ${src}`));
        document.body.append(script);
    });

    const start = async () => {
        // The page's focus is on Qt's mirror of the focused button, a button of the page's own
        // that the browser would press on Enter; the window's buttons answer Space alone, as
        // on the desktop. A screen reader that presses a button itself still clicks it.
        screen.addEventListener('keydown', (event) => {
            if (event.key === 'Enter')
                event.preventDefault();
        }, true);
        screen.style.setProperty('--window-width', `${windowSize.width}px`);
        screen.style.setProperty('--window-height', `${windowSize.height}px`);
        const started = performance.now();
        const [program, faces] = await Promise.all([
            compileProgram(),
            Promise.all(fonts.map(async (name) =>
                new Uint8Array(await (await download(`fonts/${name}`)).arrayBuffer()))),
            loadScript('cell-structure.js'),
        ]);
        await qtLoad({
            preRun: [(instance) => {
                instance.FS.mkdir('/fonts');
                fonts.forEach((name, i) => instance.FS.writeFile(`/fonts/${name}`, faces[i]));
            }],
            qt: {
                module: Promise.resolve(program),
                entryFunction: window.cell_structure_entry,
                containerElements: [screen],
                onLoaded: () => {
                    status.textContent = '';
                    document.body.dataset.loadedAfter = Math.round(performance.now() - started);
                },
                onExit: (exit) => {
                    if (exit.crashed)
                        tellProblem(`Программа остановилась из-за ошибки (${exit.text}). ` +
                            'Обновите страницу, чтобы начать заново.');
                },
            },
        });
        document.body.dataset.state = 'running';
    };

    if (location.protocol === 'file:') {
        tellProblem('Эта страница открыта как файл, а браузер запускает программу только со ' +
            'страницы, полученной от веб-сервера. Откройте её через веб-сервер школы или ' +
            'запустите в папке программы «python3 -m http.server» и откройте ' +
            'http://localhost:8000/.');
    } else if (typeof WebAssembly !== 'object' || typeof WebAssembly.compile !== 'function') {
        tellProblem('Этот браузер не умеет запускать WebAssembly, без которого программа ' +
            '«Строение клетки» не работает. Откройте страницу в свежей версии Chromium, ' +
            'Firefox, Safari или Edge, или включите в браузере WebAssembly.');
    } else {
        start().catch((e) => {
            console.error(e);
            tellProblem(e instanceof DownloadError
                ? `Не удалось загрузить программу: ${e.message}. Проверьте подключение к ` +
                  'сети и обновите страницу.'
                : `Не удалось запустить программу (${e.message}). Обновите страницу.`);
        });
    }
})();
