// Upload throughput and memory, run on demand (not by ctest):
//
//   node bench/upload_bench.mjs <build dir> [MiB=1024] [runs=3]
//
// Sends a file of random bytes to a private lintarod (loopback only) through the listing
// form's multipart format (curl -F), and copies the same bytes with cp on the same disk in
// the same run (plain, and followed by a flush to disk as the upload does). Prints each run
// with the CPU seconds of cp, curl and lintarod (on a shared machine the wall times swing
// with the load; the CPU seconds do not), the best of each, the ratios, and lintarod's peak
// resident memory (VmHWM). Every step has a time limit; nothing runs past `runs`.

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeTempFolder, startLintarod } from '../tests/browser/lib.mjs';

const buildDir = path.resolve(process.argv[2] ?? 'build');
const mebibytes = Number(process.argv[3] ?? 1024);
const runs = Math.min(Number(process.argv[4] ?? 3), 10);
const bytes = mebibytes * 1024 * 1024;
const stepTimeoutMs = 300000;

const home = makeTempFolder('lintaro-upload-bench-');
const inbox = path.join(home, 'inbox');
fs.mkdirSync(inbox);
const source = path.join(home, 'source.bin');

function seconds(run) {
  const start = process.hrtime.bigint();
  run();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

// The lintarod that this process started (its direct child).
function childPid(name) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8').trim();
      const [, comm, rest] = stat.match(/^\d+ \((.*)\) (.*)$/);
      if (comm === name && Number(rest.split(' ')[1]) === process.pid) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

// User plus system CPU seconds of a process, or of the waited-for children of this one.
function cpuSeconds(pid, children = false) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').trim().replace(/^.*\) /, '').split(' ');
  const ticks = children ? Number(fields[13]) + Number(fields[14]) : Number(fields[11]) + Number(fields[12]);
  return ticks / 100;
}

function peakResidentKiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/^VmHWM:\s+(\d+) kB$/m)[1]);
}

const mib = (count) => (bytes / 1048576 / count).toFixed(0);

let server;
try {
  execFileSync('head', ['-c', String(bytes), '/dev/urandom'], {
    stdio: ['ignore', fs.openSync(source, 'w'), 'inherit'],
    timeout: stepTimeoutMs,
  });
  server = await startLintarod({
    buildDir,
    home: path.join(home, 'daemon'),
    tree: { title: 'Home', children: [{ title: 'Inbox', path: inbox, allowUpload: 1 }] },
  });
  const pid = childPid('lintarod');
  const url = `${server.url}Inbox/`;
  const results = { upload: [], cp: [], cpSync: [] };
  for (let run = 1; run <= runs; run++) {
    const copy = path.join(home, 'copy.bin');
    const cpCpuBefore = cpuSeconds(process.pid, true);
    const cpTime = seconds(() =>
      execFileSync('cp', [source, copy], { timeout: stepTimeoutMs, stdio: 'inherit' }),
    );
    const cpCpu = cpuSeconds(process.pid, true) - cpCpuBefore;
    fs.rmSync(copy);
    // The upload flushes its file to disk before naming it; cp followed by a flush of the
    // copy is the like-for-like peer.
    const cpSyncTime = seconds(() => {
      execFileSync('cp', [source, copy], { timeout: stepTimeoutMs, stdio: 'inherit' });
      execFileSync('sync', [copy], { timeout: stepTimeoutMs, stdio: 'inherit' });
    });
    fs.rmSync(copy);
    const curlCpuBefore = cpuSeconds(process.pid, true);
    const serverCpuBefore = pid ? cpuSeconds(pid) : 0;
    let status = '';
    const uploadTime = seconds(() => {
      const curl = spawnSync(
        'curl',
        // Browsers send the body at once; curl would first wait a second for a
        // "100 Continue" that the server does not send.
        ['-s', '-o', '/dev/null', '-w', '%{http_code}', '--max-time', '300', '-H', 'Expect:', '-F',
          `file=@${source};filename=upload.bin`, url],
        { encoding: 'utf8', timeout: stepTimeoutMs },
      );
      status = curl.stdout;
    });
    const curlCpu = cpuSeconds(process.pid, true) - curlCpuBefore;
    const serverCpu = pid ? cpuSeconds(pid) - serverCpuBefore : NaN;
    const stored = fs.statSync(path.join(inbox, 'upload.bin')).size;
    if (status !== '200' || stored !== bytes) {
      throw new Error(`upload run ${run}: status ${status}, ${stored} bytes stored`);
    }
    fs.rmSync(path.join(inbox, 'upload.bin'));
    results.cp.push(cpTime);
    results.cpSync.push(cpSyncTime);
    results.upload.push(uploadTime);
    console.log(
      `run ${run}: cp ${cpTime.toFixed(2)} s (${mib(cpTime)} MiB/s), ` +
        `cp+sync ${cpSyncTime.toFixed(2)} s (${mib(cpSyncTime)} MiB/s), ` +
        `upload ${uploadTime.toFixed(2)} s (${mib(uploadTime)} MiB/s); CPU: cp ${cpCpu.toFixed(2)} s, ` +
        `curl ${curlCpu.toFixed(2)} s, lintarod ${serverCpu.toFixed(2)} s`,
    );
  }
  const bestCp = Math.min(...results.cp);
  const bestUpload = Math.min(...results.upload);
  const bestCpSync = Math.min(...results.cpSync);
  console.log(`${mebibytes} MiB, best of ${runs}: cp ${mib(bestCp)} MiB/s, upload ${mib(bestUpload)} MiB/s`);
  console.log(`ratio upload / cp: ${(bestCp / bestUpload).toFixed(2)} (aim: at least 0.5)`);
  console.log(`ratio upload / (cp + sync): ${(bestCpSync / bestUpload).toFixed(2)}`);
console.log(`load average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${os.cpus().length} cores`);
  if (pid) {
    console.log(`lintarod peak resident memory: ${(peakResidentKiB(pid) / 1024).toFixed(1)} MiB (aim: under 64)`);
  }
} finally {
  await server?.stop().catch(() => {});
  fs.rmSync(home, { recursive: true, force: true });
}
