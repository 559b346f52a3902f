// A loopback HTTPS server for the host's network tests, started by the tests
// themselves: node https_server.mjs <cert folder> <files folder> [port]. It
// prints its port on the first line of stdout and serves until it is killed.
//   /files/NAME        the file, with Content-Length (also /yazvil/NAME)
//   /chunked/NAME      the file in three pieces, without Content-Length
//   /cut/NAME          announces the file's length, sends half and hangs up
//   /status/CODE       that status with a short body
//   /echo              the request as JSON: method, headers, body
//   /slow              never answers
//   /huge              announces a body of 10 GB
//   /endless           a body without Content-Length that does not end
//   /redirect/PATH     302 to /PATH
import { readFileSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';

const [certs, files, port = 0] = process.argv.slice(2);
const server = https.createServer({
  key: readFileSync(path.join(certs, 'server.key')),
  cert: readFileSync(path.join(certs, 'server.pem')),
}, (req, res) => {
  const url = new URL(req.url, 'https://127.0.0.1');
  const [, route, ...rest] = url.pathname.split('/');
  const name = rest.join('/');
  const file = () => readFileSync(path.join(files, path.basename(name)));
  try {
    switch (route) {
      case 'files':
      case 'yazvil': {
        const body = file();
        res.writeHead(200, { 'Content-Length': body.length, 'Content-Type': 'application/octet-stream' });
        res.end(body);
        return;
      }
      case 'chunked': {
        const body = file();
        const third = Math.ceil(body.length / 3);
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        let at = 0;
        const next = () => {
          if (at >= body.length) return res.end();
          res.write(body.subarray(at, at + third));
          at += third;
          setTimeout(next, 20);
        };
        next();
        return;
      }
      case 'cut': {
        const body = file();
        res.writeHead(200, { 'Content-Length': body.length });
        res.write(body.subarray(0, Math.floor(body.length / 2)), () => setTimeout(() => req.socket.destroy(), 50));
        return;
      }
      case 'status':
        res.writeHead(Number(name), { 'Content-Type': 'text/plain', 'X-Test': 'a' });
        res.end(Number(name) === 204 ? undefined : `status ${name}`);
        return;
      case 'echo': {
        const chunks = [];
        req.on('data', (c) => chunks.push(c));
        req.on('end', () => {
          const body = JSON.stringify({ method: req.method, headers: req.headers, body: Buffer.concat(chunks).toString() });
          res.writeHead(Number(url.searchParams.get('status') || 200), { 'Content-Type': 'application/json', 'Set-Cookie': ['a=1', 'b=2'] });
          res.end(body);
        });
        return;
      }
      case 'slow':
        return; // the client gives up first
      case 'huge':
        res.writeHead(200, { 'Content-Length': String(10 * 1024 ** 3) });
        res.write(Buffer.alloc(1024));
        return;
      case 'endless': {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        const piece = Buffer.alloc(64 * 1024, 1);
        let sent = 0;
        const more = () => {
          // Bounded all the same, so a broken client cannot keep it going.
          while (sent < 256 * 1024 * 1024) {
            sent += piece.length;
            if (!res.write(piece)) return res.once('drain', more);
          }
          res.end();
        };
        res.on('close', () => { sent = Infinity; });
        more();
        return;
      }
      case 'redirect':
        res.writeHead(302, { Location: '/' + name });
        res.end();
        return;
      default:
        res.writeHead(404);
        res.end('no such route');
    }
  } catch (e) {
    res.writeHead(500);
    res.end(String(e));
  }
});
server.listen(Number(port), '127.0.0.1', () => console.log(server.address().port));
