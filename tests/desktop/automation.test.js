// Automation of the real program by WebKit's WebDriver server: accepted only
// when the driver starts the program with --automation; a normal start, or
// the flag without the driver, never allows it.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { launchApp, closeXvfb, display } from '../support/webkit.js';
import { launch, makeHome, probe } from '../support/desktop.js';

after(closeXvfb);

test('the driver gets a session only when it starts the program with --automation', async () => {
  // A near miss such as --automation-please never gets this far: the command
  // line refuses it before anything starts (tests/packaging/cli.test.js).
  for (const [args, allowed] of [[['--automation'], true], [[], false]]) {
    let app = null;
    try {
      app = await launchApp({ args });
      assert.equal(allowed, true, `${args}: a session was created`);
      const state = await app.driver.wait(
        () => app.driver.executeScript('return window.__yv && window.__yv.typing.getState()'), 60_000);
      assert.equal(state.running, true);
      assert.match(await app.driver.getCurrentUrl(), /^yazvil:\/\/app\//);
    } catch (e) {
      if (allowed) throw e;
      assert.match(e.message, /Failed to match capabilities/, `${args}: ${e.message}`);
    } finally {
      await app?.stop();
    }
  }
});

test('the flag without the driver starts the program normally and says so', async () => {
  const home = await makeHome();
  const app = await launch(home, await display(), { args: ['--automation'], script: probe(`log('booted');`) });
  try {
    await app.waitForReport('booted');
    assert.ok(app.lines.some((l) => /--automation is only for WebKitWebDriver; starting normally/.test(l)), app.lines.join('\n'));
  } finally {
    await app.stop();
    await home.cleanup();
  }
});
