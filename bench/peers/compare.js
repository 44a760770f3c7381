// Runs the project and its peers in turn on the same work and prints each figure and each ratio
// (bench/peers/run.sh starts the cluster and builds what this needs; see there).
//
//   node compare.js [--quick] [--rounds N] [--jobs N] [latency] [drain] [drain-best] [enqueue] [page] [list]
//
// drain-best: the same drain with each side's best setting on this machine: the project's runners
// with --jobs N (default 64, the most a runner takes: on this machine 64 drained faster than 48,
// 32 and 16), pg-boss fetching in batches of 200, graphile-worker with a local queue of 200.
//
// Environment: KV_BUILD (the build folder), KV_BENCH_PG_DIR, PGHOST, PGPORT, PGUSER (the
// cluster), KV_PEERS_WORK (a scratch folder).
// Rounds alternate which side runs first; a ratio is the project's figure over the peer's in
// the same round, and the summary gives the medians over the rounds.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');

const build = process.env.KV_BUILD || path.join(__dirname, '..', '..', 'build');
const work = process.env.KV_PEERS_WORK || fs.mkdtempSync('/tmp/kv_peers-');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const args = process.argv.slice(2);
const quick = args.includes('--quick');
let rounds = quick ? 1 : 3;
const roundsAt = args.indexOf('--rounds');
if (roundsAt >= 0) rounds = Number(args[roundsAt + 1]);
const jobsAt = args.indexOf('--jobs');
const bestSlots = jobsAt >= 0 ? Number(args[jobsAt + 1]) : 64;
const ALL = ['latency', 'drain', 'drain-best', 'enqueue', 'page', 'list'];
const parts = args.filter((a) => ALL.includes(a));
const sizes = quick
  ? { latency: 50, drain: 1000, enqueue: 1000, wrkSeconds: 3, lists: [1000] }
  : { latency: 500, drain: 10000, enqueue: 10000, wrkSeconds: 10, lists: [1000, 10000] };

function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

function run(command, argv, env = {}) {
  const r = spawnSync(command, argv, { env: { ...process.env, ...env }, encoding: 'utf8', maxBuffer: 1 << 26 });
  if (r.status !== 0) throw new Error(`${command} ${argv.join(' ')} failed (${r.status}):\n${r.stdout}\n${r.stderr}`);
  return r.stdout;
}

function peer(what, queue, a, b, env = {}) {
  const out = run(process.execPath, [path.join(__dirname, 'peer.js'), what, queue, String(a), String(b || '')], env);
  const line = out.split('\n').find((l) => l.startsWith('figures '));
  if (!line) throw new Error(`peer.js ${what} ${queue} printed no figures:\n${out}`);
  return JSON.parse(line.slice(8));
}

function grab(text, regex, what) {
  const m = text.match(regex);
  if (!m) throw new Error(`no ${what} in:\n${text}`);
  return m.slice(1).map(Number);
}

// --- the project's side: the benches of bench/ ----------------------------------------------

const project = {
  latency(jobs) {
    const out = run(path.join(build, 'bench', 'runner_latency_bench'), ['--postgres', String(jobs), '1']);
    const [median_ms, p99_ms] = grab(out, /Request -> claim committed, module starts: median ([\d.]+) ms, p99 ([\d.]+) ms/,
      'latency');
    return { median_ms, p99_ms };
  },
  drain(jobs, workers, slots = 1) {
    const out = run(path.join(build, 'bench', 'runner_drain_bench'), [String(jobs), String(workers), String(slots)]);
    if (!out.includes('every job ran exactly once')) throw new Error(`the drain failed:\n${out}`);
    const [jobs_per_s] = grab(out, /wall time [\d.]+ s, ([\d.]+) jobs per second/, 'rate');
    const [runners, database] = grab(out, /CPU per job: runners ([\d.]+) ms, database ([\d.]+) ms/, 'CPU');
    return { jobs_per_s, cpu_ms_per_job_workers: runners, cpu_ms_per_job_db: database };
  },
  enqueue(jobs) {
    const json = path.join(work, 'enqueue.json');
    run(path.join(build, 'bench', 'remote_server_bench'),
      ['--benchmark_filter=BM_FiftyClientsQueue10000', `--benchmark_out=${json}`, '--benchmark_out_format=json'],
      { KV_BENCH_POSTGRES: '1', KV_BENCH_REQUESTS: String(jobs) });
    const b = JSON.parse(fs.readFileSync(json, 'utf8')).benchmarks[0];
    if (b.failed > 0) throw new Error(`${b.failed} of the project's requests failed`);
    return { jobs_per_s: b.requests_per_s };
  },
};

// --- web servers and wrk ---------------------------------------------------------------------

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

async function awaitServer(url) {
  for (let i = 0; i < 200; ++i) {
    try {
      return await get(url);
    } catch {
      await sleep(25);
    }
  }
  throw new Error(`${url} did not answer`);
}

async function startViewer(folder) {
  const port = await freePort();
  const child = spawn(path.join(build, 'apps', 'webviewer', 'kvtr42-webviewer'), ['--port', String(port), '--reports', folder],
    { stdio: 'ignore' });
  await awaitServer(`http://127.0.0.1:${port}/`);
  return { port, stop: () => stopChild(child) };
}

async function startNginx(root) {
  const port = await freePort();
  const prefix = fs.mkdtempSync(path.join(work, 'nginx-'));
  fs.chmodSync(prefix, 0o755);
  // Debian's settings where they matter (sendfile, keep-alive), no access log: a server as it
  // is commonly run.
  fs.writeFileSync(path.join(prefix, 'nginx.conf'), `worker_processes auto;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  default_type text/html;
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path ${prefix}/body;
  proxy_temp_path ${prefix}/proxy;
  fastcgi_temp_path ${prefix}/fastcgi;
  uwsgi_temp_path ${prefix}/uwsgi;
  scgi_temp_path ${prefix}/scgi;
  server {
    listen 127.0.0.1:${port};
    root ${root};
    index index.html;
  }
}
`);
  const child = spawn('nginx', ['-p', prefix, '-c', path.join(prefix, 'nginx.conf'), '-g', 'daemon off;'], { stdio: 'inherit' });
  await awaitServer(`http://127.0.0.1:${port}/`);
  return { port, stop: () => stopChild(child) };
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

// wrk with 50 connections: requests per second and the 99th percentile.
function wrk(url) {
  const out = run('wrk', ['-t2', '-c50', `-d${sizes.wrkSeconds}s`, '--latency', url]);
  const [rps] = grab(out, /Requests\/sec:\s+([\d.]+)/, 'Requests/sec');
  const m = out.match(/\s99%\s+([\d.]+)(us|ms|s)\b/);
  if (!m) throw new Error(`no p99 in:\n${out}`);
  const p99_ms = Number(m[1]) * { us: 0.001, ms: 1, s: 1000 }[m[2]];
  // wrk gives up on a request after 2 s: its p99 is then at most that, and the count says more.
  const timeouts = out.match(/Socket errors:.*timeout (\d+)/);
  if (timeouts && Number(timeouts[1]) > 0) console.log(`  (${url}: ${timeouts[1]} requests timed out after 2 s)`);
  const errors = out.match(/Non-2xx or 3xx responses: (\d+)/);
  if (errors) throw new Error(`wrk saw failed answers:\n${out}`);
  return { requests_per_s: rps, p99_ms };
}

function reportPage(bytes, title) {
  let page = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${title}</title></head><body><table>\n`;
  for (let i = 0; page.length < bytes - 40; ++i)
    page += `<tr><td>RM01-2026${String(100000 + i)}</td><td>C${i % 97}</td><td>${(i * 37) % 1000}.00</td></tr>\n`;
  page += '</table></body></html>\n';
  return page;
}

// The same bytes through the viewer and through nginx.
async function serveBoth(reports, staticRoot, viewerPath, nginxPath) {
  const viewer = await startViewer(reports);
  const nginx = await startNginx(staticRoot);
  try {
    const a = await get(`http://127.0.0.1:${viewer.port}${viewerPath}`);
    const b = await get(`http://127.0.0.1:${nginx.port}${nginxPath}`);
    if (a.status !== 200 || b.status !== 200 || !a.body.equals(b.body))
      throw new Error(`the viewer and nginx do not serve the same bytes (${a.status}/${b.status}, ${a.body.length}/${b.body.length})`);
    return {
      size: a.body.length,
      project: () => wrk(`http://127.0.0.1:${viewer.port}${viewerPath}`),
      peer: () => wrk(`http://127.0.0.1:${nginx.port}${nginxPath}`),
      stop: async () => {
        await viewer.stop();
        await nginx.stop();
      },
    };
  } catch (e) {
    await viewer.stop();
    await nginx.stop();
    throw e;
  }
}

async function reportsFolder(name, count, pageBytes) {
  const folder = path.join(work, name);
  fs.mkdirSync(folder, { recursive: true });
  fs.chmodSync(folder, 0o755);
  for (let i = 0; i < count; ++i) {
    const report = `KVTR42${String(i + 1).padStart(8, '0')}000000010001B`;
    fs.writeFileSync(path.join(folder, `${report}.html`), reportPage(pageBytes, report));
  }
  return folder;
}

// --- rounds, ratios and the summary -----------------------------------------------------------

const summary = [];

// One comparison: FIGURES names each figure and whether more is better; SIDES maps a side's
// name to a function giving its figures (the first side is the project).
// A part that fails is reported and the others still run; the program then ends with 1.
async function compare(title, figures, sides) {
  try {
    await compareRounds(title, figures, sides);
  } catch (e) {
    console.error(`${title}: FAILED: ${e.message}`);
    summary.push(`${title}: FAILED (see above)`);
    process.exitCode = 1;
  }
}

async function compareRounds(title, figures, sides) {
  console.log(`\n== ${title}`);
  const names = Object.keys(sides);
  const results = Object.fromEntries(names.map((n) => [n, []]));
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 === 0 ? names : [...names].reverse();
    for (const side of order) {
      const f = await sides[side]();
      results[side].push(f);
      console.log(`round ${round + 1} ${side}: ` + figures.map(([k]) => `${k} ${fmt(f[k])}`).join(', '));
    }
    for (const other of names.slice(1)) {
      const p = results[names[0]][round], q = results[other][round];
      console.log(`round ${round + 1} ${names[0]}/${other}: ` + figures.map(([k]) => `${k} ${fmt(p[k] / q[k])}x`).join(', '));
    }
  }
  for (const other of names.slice(1)) {
    for (const [k, better] of figures) {
      const mine = median(results[names[0]].map((f) => f[k]));
      const theirs = median(results[other].map((f) => f[k]));
      const ratio = median(results[names[0]].map((f, i) => f[k] / results[other][i][k]));
      const line = `${title}, ${k}: ${names[0]} ${fmt(mine)}, ${other} ${fmt(theirs)}, ratio ${fmt(ratio)}x (${better} is better)`;
      summary.push(line);
    }
  }
}

function fmt(x) {
  if (!Number.isFinite(x)) return String(x);
  const a = Math.abs(x);
  return a >= 100 ? x.toFixed(0) : a >= 10 ? x.toFixed(1) : a >= 0.1 || a === 0 ? x.toFixed(2) : x.toPrecision(2);
}

async function main() {
  const chosen = parts.length ? parts : ALL;
  console.log(`parts: ${chosen.join(' ')}; rounds ${rounds}${quick ? ' (quick)' : ''}; load average ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
  if (chosen.includes('latency')) {
    await compare(`latency: a job added -> its work starts, one idle worker (${sizes.latency} jobs)`,
      [['median_ms', 'lower'], ['p99_ms', 'lower']], {
        project: () => project.latency(sizes.latency),
        'graphile-worker': () => peer('latency', 'graphile', sizes.latency),
        // pg-boss polls (0.5 s at the shortest): fewer jobs keep its turn to a minute.
        'pg-boss': () => peer('latency', 'pgboss', Math.min(sizes.latency, 100)),
      });
  }
  if (chosen.includes('drain')) {
    await compare(`drain: ${sizes.drain} queued no-op jobs, three workers of concurrency 1`,
      [['jobs_per_s', 'higher'], ['cpu_ms_per_job_workers', 'lower'], ['cpu_ms_per_job_db', 'lower']], {
        project: () => project.drain(sizes.drain, 3),
        'graphile-worker': () => peer('drain', 'graphile', sizes.drain, 3),
        'pg-boss': () => peer('drain', 'pgboss', sizes.drain, 3),
      });
  }
  if (chosen.includes('drain-best')) {
    await compare(`drain, best settings: ${sizes.drain} queued no-op jobs, three workers (project --jobs ${bestSlots}, ` +
      'pg-boss batches of 200, graphile-worker local queue of 200)',
      [['jobs_per_s', 'higher'], ['cpu_ms_per_job_workers', 'lower'], ['cpu_ms_per_job_db', 'lower']], {
        project: () => project.drain(sizes.drain, 3, bestSlots),
        'graphile-worker': () => peer('drain', 'graphile', sizes.drain, 3, { PEER_LOCAL_QUEUE: '200' }),
        'pg-boss': () => peer('drain', 'pgboss', sizes.drain, 3, { PEER_BATCH: '200' }),
      });
  }
  if (chosen.includes('enqueue')) {
    await compare(`enqueue: 50 clients queueing ${sizes.enqueue} jobs`, [['jobs_per_s', 'higher']], {
      project: () => project.enqueue(sizes.enqueue),
      'graphile-worker': () => peer('enqueue', 'graphile', sizes.enqueue, 50),
      'pg-boss': () => peer('enqueue', 'pgboss', sizes.enqueue, 50),
    });
  }
  if (chosen.includes('page')) {
    const folder = await reportsFolder('page', 1, 32 * 1024);
    const name = fs.readdirSync(folder)[0];
    const both = await serveBoth(folder, folder, `/Server/ReportView.aspx?ReportID=KVTR42&MainTable=${path.parse(name).name}`,
      `/${name}`);
    try {
      await compare(`web page: a ${both.size}-byte report, wrk with 50 connections`,
        [['requests_per_s', 'higher'], ['p99_ms', 'lower']], { project: both.project, nginx: both.peer });
    } finally {
      await both.stop();
    }
  }
  if (chosen.includes('list')) {
    for (const count of sizes.lists) {
      const folder = await reportsFolder(`list${count}`, count, 1024);
      // nginx serves the viewer's own list page, saved as a static file.
      const viewer = await startViewer(folder);
      const page = await get(`http://127.0.0.1:${viewer.port}/`);
      await viewer.stop();
      const listing = path.join(work, `listing${count}`);
      fs.mkdirSync(listing, { recursive: true });
      fs.chmodSync(listing, 0o755);
      fs.writeFileSync(path.join(listing, 'index.html'), page.body);
      const both = await serveBoth(folder, listing, '/', '/');
      try {
        await compare(`list page: ${count} reports (${both.size} bytes), wrk with 50 connections`,
          [['requests_per_s', 'higher'], ['p99_ms', 'lower']], { project: both.project, nginx: both.peer });
      } finally {
        await both.stop();
      }
    }
  }
  console.log('\n== summary (medians over the rounds; a ratio is the project over the peer, per round)');
  for (const line of summary) console.log(line);
}

main()
  .catch((e) => {
    console.error(`compare.js: ${e.stack || e}`);
    process.exitCode = 1;
  })
  .finally(() => {
    if (!process.env.KV_PEERS_WORK) fs.rmSync(work, { recursive: true, force: true });
  });
