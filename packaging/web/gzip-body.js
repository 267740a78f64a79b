// SPDX-License-Identifier: MIT
// Whether a body is still gzip's, decided by its first two bytes, for the page (page.js) and its
// worker (service-worker.js) alike. A server may call the program's .gz form gzip-encoded:
// Chromium and Firefox then unpack it themselves, while WebKit keeps a file of gzip's type as it
// came, Content-Encoding and all; neither the header nor the engine says which.
'use strict';

// The body (a ReadableStream) unpacked if it is still gzip's, else as it is.
self.cellStructureUnpacked = async (body) => {
    const reader = body.getReader();
    let head = new Uint8Array(0);
    while (head.length < 2) {
        const { done, value } = await reader.read();
        if (done)
            break;
        const joined = new Uint8Array(head.length + value.length);
        joined.set(head);
        joined.set(value, head.length);
        head = joined;
    }
    const whole = new ReadableStream({
        start: (controller) => controller.enqueue(head),
        pull: async (controller) => {
            const { done, value } = await reader.read();
            if (done)
                controller.close();
            else
                controller.enqueue(value);
        },
        cancel: (reason) => reader.cancel(reason),
    });
    return head[0] === 0x1f && head[1] === 0x8b
        ? whole.pipeThrough(new DecompressionStream('gzip')) : whole;
};
