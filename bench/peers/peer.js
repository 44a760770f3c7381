// The peers' side of bench/peers/run.sh: one job queue (graphile-worker or pg-boss) on the same
// PostgreSQL cluster as the project, on the same work. Prints one line of figures that
// compare.js reads ("figures {json}").
//
//   node peer.js latency QUEUE JOBS          one idle worker; each job added once the previous
//                                            one has started: added -> started, median and p99
//   node peer.js drain QUEUE JOBS WORKERS    JOBS no-op jobs queued, then WORKERS worker
//                                            processes of concurrency 1 drain them: jobs/s, CPU
//   node peer.js enqueue QUEUE JOBS CLIENTS  CLIENTS connections adding JOBS jobs: jobs/s
//   node peer.js worker QUEUE DATABASE MODE  (a worker process the others start)
//
// QUEUE is "graphile" or "pgboss". The cluster is reached through PGHOST (its socket folder),
// PGPORT and PGUSER; KV_BENCH_PG_DIR names the cluster's folder for the server's CPU time. Each
// run works in a fresh database of its own.
'use strict';
const { fork } = require('child_process');
const fs = require('fs');
const path = require('path');
const { performance } = require('perf_hooks');
const pg = require('pg');

const now = () => performance.timeOrigin + performance.now(); // ms since 1970, sub-millisecond
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TASK = 'noop';

function connectionString(database) {
  const host = process.env.PGHOST;
  const port = process.env.PGPORT || '5432';
  const user = process.env.PGUSER || 'kvtr42';
  return `postgresql://${encodeURIComponent(user)}@/${database}?host=${encodeURIComponent(host)}&port=${port}`;
}

async function freshDatabase(queue) {
  const name = `peer_${queue}_${process.pid}_${Date.now() % 100000}`;
  const admin = new pg.Client({ connectionString: connectionString('postgres') });
  await admin.connect();
  await admin.query(`CREATE DATABASE ${name}`);
  await admin.end();
  return name;
}

async function dropDatabase(name) {
  const admin = new pg.Client({ connectionString: connectionString('postgres') });
  await admin.connect();
  await admin.query(`DROP DATABASE IF EXISTS ${name} WITH (FORCE)`);
  await admin.end();
}

// CPU seconds of a process (utime + stime, and with children its waited-for children too).
function processCpu(pid, withChildren) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
    let ticks = Number(f[11]) + Number(f[12]);
    if (withChildren) ticks += Number(f[13]) + Number(f[14]);
    return ticks / 100; // USER_HZ is 100 on Linux
  } catch {
    return 0;
  }
}

// CPU seconds of the database server: the postmaster (with the backends it has reaped) and its
// live children.
function clusterCpu() {
  const dir = process.env.KV_BENCH_PG_DIR;
  if (!dir) return 0;
  let postmaster;
  try {
    postmaster = Number(fs.readFileSync(path.join(dir, 'data', 'postmaster.pid'), 'utf8').split('\n')[0]);
  } catch {
    return 0;
  }
  let total = processCpu(postmaster, true);
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === postmaster) continue;
    try {
      const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
      if (Number(f[1]) === postmaster) total += (Number(f[11]) + Number(f[12])) / 100;
    } catch {
      // the process ended meanwhile
    }
  }
  return total;
}

function percentile(values, p) {
  if (!values.length) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.round(p * (sorted.length - 1))];
}

// --- the two queues behind one small interface ---------------------------------------------

function graphile(database) {
  const gw = require('graphile-worker');
  const quiet = new gw.Logger(() => () => {});
  const conn = connectionString(database);
  return {
    async migrate() {
      await gw.runMigrations({ connectionString: conn, logger: quiet });
    },
    async producer(connections) {
      const pool = new pg.Pool({ connectionString: conn, max: connections });
      // An idle connection the server ends must not end the process; a query on it still fails.
      pool.on('error', (e) => console.error(`graphile-worker pool: ${e.message}`));
      const utils = await gw.makeWorkerUtils({ pgPool: pool, logger: quiet });
      return {
        add: (payload) => utils.addJob(TASK, payload),
        async close() {
          await utils.release();
          await pool.end();
        },
      };
    },
    async remaining(client) {
      const r = await client.query('SELECT count(*)::int AS n FROM graphile_worker._private_jobs');
      return r.rows[0].n;
    },
    async work(onJob) {
      // PEER_LOCAL_QUEUE: a worker fetches that many jobs at once and hands them out itself
      // (graphile-worker's best setting for short jobs).
      const localQueue = Number(process.env.PEER_LOCAL_QUEUE || 0);
      const runner = await gw.run({
        ...(localQueue > 0 ? { preset: { worker: { localQueue: { size: localQueue } } } } : {}),
        connectionString: conn,
        concurrency: 1,
        noHandleSignals: true,
        pollInterval: 2000,
        logger: quiet,
        taskList: { [TASK]: async (payload) => onJob(payload) },
      });
      return () => runner.stop();
    },
  };
}

function pgboss(database) {
  const PgBoss = require('pg-boss');
  const conn = connectionString(database);
  const make = (options) => {
    const boss = new PgBoss({ connectionString: conn, ...options });
    boss.on('error', (e) => console.error('pg-boss:', e.message));
    return boss;
  };
  return {
    async migrate() {
      const boss = make({ max: 2 });
      await boss.start();
      await boss.createQueue(TASK);
      await boss.stop({ graceful: false, wait: true });
    },
    async producer(connections) {
      const boss = make({ max: connections, supervise: false, schedule: false });
      await boss.start();
      return {
        add: (payload) => boss.send(TASK, payload),
        close: () => boss.stop({ graceful: false, wait: true }),
      };
    },
    async remaining(client) {
      const r = await client.query(
        "SELECT count(*)::int AS n FROM pgboss.job WHERE name = $1 AND state < 'completed'", [TASK]);
      return r.rows[0].n;
    },
    async work(onJob) {
      // pg-boss's own work() waits its polling interval (at least 0.5 s) after every fetch, even
      // a full one: a worker of concurrency 1 fetches and completes in a loop of its own
      // instead, and polls at pg-boss's shortest interval only while the queue is empty.
      // PEER_BATCH fetches that many jobs at once (pg-boss's best setting).
      const batchSize = Number(process.env.PEER_BATCH || 1);
      const boss = make({ max: 2, supervise: false, schedule: false });
      await boss.start();
      let stopping = false;
      const loop = (async () => {
        while (!stopping) {
          const jobs = await boss.fetch(TASK, { batchSize });
          if (!jobs || jobs.length === 0) {
            await sleep(500);
            continue;
          }
          for (const job of jobs) await onJob(job.data);
          await boss.complete(TASK, jobs.map((j) => j.id));
        }
      })();
      return async () => {
        stopping = true;
        await loop;
        await boss.stop({ graceful: false, wait: true });
      };
    },
  };
}

const QUEUES = { graphile, pgboss };

function queueOf(name, database) {
  const make = QUEUES[name];
  if (!make) throw new Error(`unknown queue ${name} (graphile or pgboss)`);
  return make(database);
}

// --- the worker process ----------------------------------------------------------------------

async function worker(queueName, database, mode) {
  const queue = queueOf(queueName, database);
  const stop = await queue.work(async (payload) => {
    // A no-op job; in latency mode it says when its work started.
    if (mode === 'latency') process.send({ started: now(), id: payload.id });
  });
  // The CPU of starting (loading the queue's code, connecting) is left out of the figures.
  const startup = process.cpuUsage();
  process.send({ ready: true, startupCpu: (startup.user + startup.system) / 1e6 });
  process.on('message', async (m) => {
    if (m.stop) {
      await stop();
      process.exit(0);
    }
  });
}

function startWorker(queueName, database, mode) {
  const child = fork(__filename, ['worker', queueName, database, mode], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  const w = { child, startupCpu: 0 };
  w.ready = new Promise((resolve, reject) => {
    child.on('message', (m) => {
      if (!m.ready) return;
      w.startupCpu = m.startupCpu;
      resolve();
    });
    child.on('exit', (code) => reject(new Error(`worker exited with ${code}`)));
  });
  return w;
}

async function stopWorker(w) {
  const exited = new Promise((r) => w.child.once('exit', r));
  w.child.send({ stop: true });
  const timer = setTimeout(() => w.child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
}

// --- the three measurements -----------------------------------------------------------------

async function latency(queueName, jobs) {
  const database = await freshDatabase(queueName);
  try {
    const queue = queueOf(queueName, database);
    await queue.migrate();
    const w = startWorker(queueName, database, 'latency');
    await w.ready;
    const producer = await queue.producer(1);
    const waiting = new Map();
    w.child.on('message', (m) => {
      if (m.started && waiting.has(m.id)) waiting.get(m.id)(m.started);
    });
    // A few jobs first: the worker's and the producer's first statements are planned then.
    const latencies = [];
    for (let i = 0; i < jobs + 5; ++i) {
      const id = `j${i}`;
      const started = new Promise((resolve) => waiting.set(id, resolve));
      const added = now();
      await producer.add({ id, added });
      const at = await Promise.race([started, sleep(30000).then(() => null)]);
      if (at === null) throw new Error(`job ${id} did not start within 30 s`);
      waiting.delete(id);
      if (i >= 5) latencies.push(at - added);
      // The worker goes back to waiting before the next job is added, at a moment that varies, so
      // a queue that polls is not always caught at the same point of its interval.
      await sleep(2 + Math.random() * 20);
    }
    await producer.close();
    await stopWorker(w);
    return { median_ms: percentile(latencies, 0.5), p99_ms: percentile(latencies, 0.99), jobs: latencies.length };
  } finally {
    await dropDatabase(database);
  }
}

async function queueJobs(producer, jobs, parallel) {
  let next = 0;
  const loop = async () => {
    while (next < jobs) {
      const i = next++;
      await producer.add({ i });
    }
  };
  await Promise.all(Array.from({ length: parallel }, loop));
}

async function drain(queueName, jobs, workers) {
  const database = await freshDatabase(queueName);
  try {
    const queue = queueOf(queueName, database);
    await queue.migrate();
    const producer = await queue.producer(10);
    await queueJobs(producer, jobs, 10);
    await producer.close();
    const client = new pg.Client({ connectionString: connectionString(database) });
    await client.connect();
    if ((await queue.remaining(client)) !== jobs) throw new Error('not every job was queued');

    const dbBefore = clusterCpu();
    const start = now();
    const started = Array.from({ length: workers }, () => startWorker(queueName, database, 'drain'));
    let left = jobs;
    let lastChange = now();
    while (left > 0) {
      await sleep(50);
      const n = await queue.remaining(client);
      if (n !== left) lastChange = now();
      left = n;
      if (now() - lastChange > 60000) throw new Error(`no job ended for 60 s; ${left} left`);
    }
    const wall = (now() - start) / 1000;
    const dbCpu = clusterCpu() - dbBefore;
    const workerCpu = started.reduce((sum, w) => sum + processCpu(w.child.pid, true) - w.startupCpu, 0);
    await client.end();
    for (const w of started) await stopWorker(w);
    return {
      jobs_per_s: jobs / wall,
      wall_s: wall,
      cpu_ms_per_job_workers: (workerCpu * 1000) / jobs,
      cpu_ms_per_job_db: (dbCpu * 1000) / jobs,
    };
  } finally {
    await dropDatabase(database);
  }
}

async function enqueue(queueName, jobs, clients) {
  const database = await freshDatabase(queueName);
  try {
    const queue = queueOf(queueName, database);
    await queue.migrate();
    const producer = await queue.producer(clients);
    // Every connection opened before the clock starts.
    await queueJobs(producer, clients * 2, clients);
    const start = now();
    await queueJobs(producer, jobs, clients);
    const wall = (now() - start) / 1000;
    await producer.close();
    return { jobs_per_s: jobs / wall, wall_s: wall };
  } finally {
    await dropDatabase(database);
  }
}

async function main() {
  const [what, queueName, a, b] = process.argv.slice(2);
  if (what === 'worker') return worker(queueName, a, b);
  const number = (text, fallback) => (text === undefined ? fallback : Number(text));
  let figures;
  if (what === 'latency') figures = await latency(queueName, number(a, 1000));
  else if (what === 'drain') figures = await drain(queueName, number(a, 10000), number(b, 3));
  else if (what === 'enqueue') figures = await enqueue(queueName, number(a, 10000), number(b, 50));
  else {
    console.error('usage: node peer.js latency|drain|enqueue graphile|pgboss [JOBS] [WORKERS|CLIENTS]');
    process.exit(2);
  }
  console.log('figures ' + JSON.stringify(figures));
  process.exit(0);
}

main().catch((e) => {
  console.error(`peer.js: ${e.stack || e}`);
  process.exit(1);
});
