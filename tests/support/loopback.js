// A loopback HTTPS server for the tests of the update dialog and the
// feedback form, on the port and with the certificate of the network test
// build (build/host-test-fixtures, made by scripts/host-test-build.sh), so
// that build/host-test/yazvil reaches it as its update host and its feedback
// host. It records every request it gets, in order: method, path, headers
// as sent (names and values, in order) and body.
// The caller holds the test build's lock (testbuild.js) while it serves.
//
//   /yazvil/latest.json   the manifest the test set (404 until then)
//   /api/app-feedback     answers the status the test set (201 by default),
//                         or never answers when that status is 0
//   /stall                never answers (a download that does not progress)
import { readFile } from 'node:fs/promises';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const FIXTURES = path.join(ROOT, 'build', 'host-test-fixtures');
export const TEST_EXE = path.join(ROOT, 'build', 'host-test', 'yazvil');

export async function startLoopback() {
  const port = Number((await readFile(path.join(FIXTURES, 'port'), 'utf8')).trim());
  const requests = [];
  const state = { manifest: null, feedbackStatus: 201 };
  const hanging = new Set();
  const server = https.createServer({
    key: await readFile(path.join(FIXTURES, 'server.key')),
    cert: await readFile(path.join(FIXTURES, 'server.pem')),
  }, (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const headers = [];
      for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
      requests.push({ method: req.method, path: req.url, headers, body: Buffer.concat(chunks).toString('utf8') });
      if (req.url === '/yazvil/latest.json' && state.manifest) {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify(state.manifest));
      } else if (req.url === '/api/app-feedback' && state.feedbackStatus) {
        res.writeHead(state.feedbackStatus, { 'Content-Type': 'application/json' });
        res.end('{"ok":true}');
      } else if (req.url === '/stall' || req.url === '/api/app-feedback') {
        hanging.add(res);
      } else {
        res.writeHead(404);
        res.end();
      }
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    port,
    base: `https://127.0.0.1:${port}`,
    requests,
    state,
    close: () => new Promise((resolve) => {
      for (const res of hanging) res.destroy();
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
