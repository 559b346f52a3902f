// Waiting for a condition in a test: asked again every `every` ms until it
// holds or `timeout` ms have gone. It resolves with the last answer either
// way, so the assertion that follows says what was wrong. The bound is
// generous: a shared machine under a full gate can be many times slower
// than a quiet one, and a condition that holds ends the wait at once.
export async function until(check, { timeout = 30_000, every = 50 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value || Date.now() > deadline) return value;
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}
