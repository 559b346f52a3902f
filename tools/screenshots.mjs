// Takes the software centres' screenshots from the real program: the window
// under an Xvfb of its own, in the default language, with a private home.
//   node tools/screenshots.mjs [OUT_DIR]   (default host/data/screenshots)
// practice.png: free practice as it opens; progress.png: the progress
// screen over a month of made-up runs. The images are the window alone, at
// its opening size, reduced to a small palette so they stay small in the tree.
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { appWindows, launch, makeHome, probe, ROOT, startXvfb } from '../tests/support/desktop.js';

const run = promisify(execFile);
const out = path.resolve(process.argv[2] || path.join(ROOT, 'host', 'data', 'screenshots'));
await mkdir(out, { recursive: true });

const xvfb = await startXvfb();
const home = await makeHome();
let app;
try {
  app = await launch(home, xvfb.display, {
    script: probe(`
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      // Fonts and the first frame settle before the picture.
      await document.fonts.ready;
      await wait(1500);
      log('practice');
      // The tool takes its picture in this pause.
      await wait(4000);
      const data = window.__yv.store.data;
      const day = (back) => { const d = new Date(Date.now() - back * 86400000);
        return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0'); };
      for (let back = 29; back >= 0; back--) {
        if (back % 4 === 3) continue;
        const wpm = 18 + (29 - back) * 0.9 + (back % 3) * 2;
        const acc = 88 + (29 - back) * 0.3 - (back % 2);
        data.history.push({ date: day(back), lang: 'ug', mode: back % 5 ? 'free' : 'test', wpm, acc,
          errors: 6, chars: 420, seconds: 120 });
        data.dailyMinutes[day(back)] = 6 + (back % 4) * 3;
      }
      window.__yv.store.save();
      window.__yv.showScreen('progress');
      await wait(1500);
      log('progress');
    `),
  });
  const shoot = async (name) => {
    const [win] = await appWindows(xvfb.display);
    const file = path.join(out, `${name}.png`);
    await run('import', ['-window', win, '-colors', '128', '-strip', `png8:${file}`],
      { env: { ...process.env, DISPLAY: xvfb.display } });
    console.log(file);
  };
  await app.waitForReport('practice');
  await shoot('practice');
  await app.waitForReport('progress');
  await shoot('progress');
} catch (e) {
  console.error(e.message);
  process.exitCode = 1;
} finally {
  await app?.stop();
  await xvfb.stop();
  await home.cleanup();
}
