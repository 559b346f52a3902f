// The console relay of the real program: what a page logs reaches stderr as
// one bounded line per message, with control characters shown as escapes,
// at a bounded rate, and a huge message holds up nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { desktopFixture, probe, sleep } from '../support/desktop.js';

const desk = desktopFixture();

test('console lines cannot forge host lines, steer the terminal or flood stderr', async () => {
  const app = await desk.launch(desk.home, {
    script: probe(`
      console.log('forging\\nyazvil: console.error: forged line');
      console.log('colour \\x1b[31mred\\x1b[0m title \\x1b]0;owned\\x07 csi \\u009b2J end');
      window.webkit.messageHandlers.yvLog.postMessage('log ' + 'y'.repeat(4 * 1024 * 1024));
      for (let i = 0; i < 5000; i++) console.log('flood ' + i);
      // The report goes through the same rate bound, and the host may still be
      // working through the flood: one sent once would be dropped with it.
      // So it is sent again until the test has seen it and ends the program.
      for (;;) {
        log('done');
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
    `),
  });
  try {
    await app.waitForReport('done');
    const lines = app.lines;
    assert.ok(!lines.some((l) => l.startsWith('yazvil: console.error: forged line')), 'a forged host line');
    assert.ok(lines.some((l) => l.includes('forging\\nyazvil: console.error: forged line')), 'shown as an escape');
    assert.ok(!lines.some((l) => /[\x00-\x08\x0b-\x1f\x7f\u0080-\u009f]/.test(l)), 'a raw control character');
    assert.ok(lines.some((l) => l.includes('colour \\x1b[31mred')), lines.filter((l) => l.includes('colour')).join('\n'));
    const longest = Math.max(...lines.map((l) => l.length));
    assert.ok(longest < 10_000, `a line of ${longest} characters`);
    assert.ok(lines.some((l) => /dropped a console message of \d+ bytes/.test(l)), 'the huge message is noted');
    const flood = lines.filter((l) => / flood \d+$/.test(l)).length;
    assert.ok(flood < 1000, `${flood} of 5000 flood lines printed`);
    assert.ok(lines.some((l) => /dropped \d+ console lines/.test(l)), 'the dropped lines are noted');
  } finally {
    await app.stop();
  }
});

test('a huge nested value is logged in bounded time and size', async () => {
  const app = await desk.launch(desk.home, {
    script: probe(`
      const big = Array.from({ length: 300000 }, (_, i) => ({ i, s: 'x'.repeat(60), n: [[[[[i]]]]] }));
      log('before-big');
      console.log('big', big);
      log('after-big');
    `),
  });
  try {
    await app.waitForReport('before-big');
    const started = Date.now();
    await app.waitForReport('after-big');
    const took = Date.now() - started;
    assert.ok(took < 1500, `the message after the huge one came ${took} ms later`);
    const line = app.lines.find((l) => l.startsWith('yazvil: console.log: big '));
    assert.ok(line && line.length < 10_000, `the huge value as a line of ${line?.length} characters`);
  } finally {
    await app.stop();
  }
});
