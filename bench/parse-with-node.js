// parse-with-node.js FILE: the comparison package's parse time on one list,
// measured the same way as m3u-bench (one warm-up, median of 5 parses, only
// the parse call timed). Prints "entries=N seconds=S".
'use strict';

const fs = require('fs');
const path = require('path');

const parser = require(path.join(__dirname, 'node', 'node_modules', 'iptv-playlist-parser'));

if (process.argv.length !== 3) {
  process.stderr.write('usage: parse-with-node.js FILE\n');
  process.exit(2);
}
const text = fs.readFileSync(process.argv[2], 'utf8');

const entries = parser.parse(text).items.length;  // warm-up
const seconds = [];
for (let run = 0; run < 5; run += 1) {
  const start = process.hrtime.bigint();
  const result = parser.parse(text);
  const stop = process.hrtime.bigint();
  seconds.push(Number(stop - start) / 1e9);
  if (result.items.length !== entries) {
    process.stderr.write(`run ${run} gave ${result.items.length} entries, the warm-up ${entries}\n`);
    process.exit(1);
  }
}
seconds.sort((a, b) => a - b);
process.stdout.write(`entries=${entries} seconds=${seconds[2].toFixed(4)}\n`);
