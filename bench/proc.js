// What the desktop benchmarks read from /proc about the program's whole
// process tree (the host and the engine's helper processes it starts): the
// processes themselves and the processor time they have used.
import { readFile, readdir } from 'node:fs/promises';

/** Every process now running: pid → { ppid, name }. */
export async function processes() {
  const all = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      // The name may hold spaces and parentheses; the fields after the last ')' are plain.
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      all.set(Number(entry), { ppid, name });
    } catch { /* ended meanwhile */ }
  }
  return all;
}

/** `root` and every process descending from it, from the parent links in `all` (read now if not given). */
export async function processTree(root, all) {
  const known = all ?? await processes();
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, p] of known) if (p.ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

/**
 * Processor time (in seconds) used so far by every thread of the processes
 * `pids`, from the threads' scheduler statistics (nanoseconds: the tick
 * counts of /proc/<pid>/stat are too coarse for a fraction of a percent over
 * seconds): Map 'pid/tid' → seconds. Ended processes and threads are left out.
 */
export async function cpuSeconds(pids) {
  const out = new Map();
  for (const pid of pids) {
    let tids = [];
    try {
      tids = await readdir(`/proc/${pid}/task`);
    } catch { /* ended meanwhile */ }
    for (const tid of tids) {
      try {
        out.set(`${pid}/${tid}`, Number((await readFile(`/proc/${pid}/task/${tid}/schedstat`, 'utf8')).split(' ')[0]) / 1e9);
      } catch { /* the thread ended meanwhile */ }
    }
  }
  return out;
}

/**
 * The processor time used between two readings of cpuSeconds: threads seen
 * in both count their difference, threads started since count whole; a
 * thread that ended in between is missed (rare at rest).
 */
export function cpuUsed(before, after) {
  let used = 0;
  for (const [key, s] of after) used += s - (before.get(key) ?? 0);
  return used;
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/** The machine's load averages, as `uptime` shows them. */
export async function loadAverage() {
  const text = await readFile('/proc/loadavg', 'utf8');
  return text.split(' ').slice(0, 3).join(' ');
}
