import { openApp, closeAll } from './driver.js';
const { page, close } = await openApp('webkit');
await page.evaluate(() => document.fonts.ready);
console.log(JSON.stringify(await page.evaluate(() => [...document.fonts].map((f) => [f.family, f.status]))));
await close(); await closeAll(); process.exit(0);
