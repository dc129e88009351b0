// Writes the expected side of the URL corpus with the URL Standard's reference implementation (whatwg-url,
// pinned in package.json beside this file) as the oracle:
//   data/url_corpus.jsonl     inputs chosen by hand, with comments; a line is ["input", "href"], or
//                             ["input", null] where the Standard rejects the input; a new input may be
//                             written as a bare JSON string, and gets its href here
//   data/url_generated.jsonl  inputs generated below: every scheme kind with every kind of authority, host
//                             and path; long inputs; seeded random edits of typical URLs
// Without TARNU_UPDATE_CASES=1 it only compares, and exits 1 when a file is not what the oracle gives.
// Run as: node url_reference.mjs <folder holding node_modules/whatwg-url> <tests/support/data>
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [modules, data] = process.argv.slice(2);
const { URL } = createRequire(join(modules, 'node_modules', 'x.js'))('whatwg-url');
const update = process.env.TARNU_UPDATE_CASES === '1';

function href(input) {
  try {
    return new URL(input).href;
  } catch {
    return null;
  }
}

const line = (input) => JSON.stringify([input, href(input)]);
const repeat = (text, times) => text.repeat(times);

function combinedInputs() {
  const schemes = ['http:', 'HTTPS:', 'ws:', 'wss:', 'ftp:', 'file:', 'FILE:', 'foo:', 'git:', 'untitled:',
                   'vscode-notebook-cell:', 'Mailto:'];
  const openings = ['', '/', '//', '///', '\\\\', '//u:p@'];
  const hosts = ['', 'host', 'HOST.Example.COM.', 'localhost', 'LOCALHOST', 'C:', 'c|', 'a.b.c.', 'a^b', 'a\x01',
                 '127.0.0.1', '0x7f.1', '4294967296', '1.2.3.08', '[::1]', '[1:0:0:2::3:0]', '[::ffff:192.168.0.1]', '[',
                 'café', 'xn--caf-dma', 'xn--a', 'ÿ.example', 'sub.例え.jp', 'a b', 'a%20b', 'a%', 'ex%41mple', '%zz',
                 'a:b', 'a:', 'a:65536', 'a:0080', 'h:8080', 'u@h', '@h', ':@h'];
  const paths = ['', '/', '/a/b', '/a b/ü', '/%2e%2E/x', '/./a/../b', '/C:/../x', '/c|/x', '\\a\\b', '/a/b/..', '/.',
                 '//x', '/a%2fb', '/{}`^|"<>\'', "?q=1&r='s'", '#frag ment', '/x?a#b', '/x?é#é', '?', '#', '/a/./'];
  const inputs = [];
  let rotation = 0;
  for (const scheme of schemes)
    for (const opening of openings)
      for (const host of hosts) inputs.push(scheme + opening + host + paths[rotation++ % paths.length]);
  return inputs;
}

function longInputs() {
  return ['file:///' + repeat('a/', 5000), 'http://a/' + repeat('../', 3000), 'http://a/' + repeat('%', 10000),
          'http://a/' + repeat('é', 5000), 'foo:' + repeat('x', 20000), 'http://a/?' + repeat("'", 5000),
          'http://a/#' + repeat('`', 5000), 'http://' + repeat('u', 5000) + ':' + repeat('p', 5000) + '@h/',
          'file:///' + repeat('./', 3000) + 'x', 'foo:/' + repeat('../', 2000) + 'x', 'foo:/' + repeat('/', 3000),
          'http://a:' + repeat('0', 5000) + '1/', 'http://[' + repeat('1:', 1000) + ']/',
          'http://' + repeat('0.', 2000) + '0/', repeat('a', 10000) + ':x', 'http://a/' + repeat('\0', 1000),
          'file:///C:/' + repeat('../', 1000) + 'x', 'http://' + repeat('%41', 3000) + '/',
          'http://' + repeat('a', 5000) + '/', 'http://' + repeat('ü', 900) + '/', 'foo://' + repeat('é', 3000) + '/',
          repeat(' ', 5000) + 'http://a/' + repeat(' ', 5000), repeat('\t', 3000) + 'http://a/' + repeat('\n', 3000)];
}

// Seeds with a few random edits each, counted in code points: inserted delimiters, dots, escapes, digits and
// letters, deleted code points, duplicated stretches. The generator is seeded: the same inputs on every run.
function mutatedInputs(count) {
  const seeds = ['file:///home/u/My%20Project/a.simf', 'file:///C:/Users/x/a.simf', 'file:///c|/x', 'file://host/share/x',
    'file://localhost/x', 'file:///a/./b/../c', 'file:\\\\server\\share', 'FILE:c:x', 'untitled:Untitled-1',
    'vscode-notebook-cell:/home/u/nb.ipynb#W0sZmlsZQ%3D%3D', 'git:/a.simf?{"ref":"HEAD"}#L1', 'mailto:x@example.com',
    'a:b c?d#e', 'http://user:pass@host:8080/p/a/t/h?query=1#frag', 'https://a.b.c:443/', 'ws://h:80/x', 'ftp://h:21/',
    'foo://u:p@h:1/x?y#z', 'foo:/a/b/../c', 'foo:///x', 'foo://h', 'http://127.0.0.1/', 'http://0x7f.1/',
    'http://4294967295/', 'http://1.2.3/', 'http://[::1]/', 'http://[1:0:0:2::3:0]:80/', 'http://[::ffff:1.2.3.4]/',
    'http://café.com/', 'http://xn--caf-dma.com/', 'http://faß.de/', 'http://ＡＢＣ.com/', 'http://a%C2%ADb/',
    'http://a..b/', 'http://a/b/c/./../../g', 'http://a/%2e%2E/x', 'http://a/?\'"<> #`', 'http:\\\\a\\b'];
  const pieces = ['/', '\\', '//', '.', '..', '%2e', ':', '::', '@', '[', ']', '?', '#', '%', '%41', '%zz', ' ', '\t',
    '\x01', '\x7F', '|', '^', "'", '"', '~', '0x', '0', '1', '9', '255', '65536', 'a', 'Z', 'é', 'ß', '日', '\u200D',
    '\u00AD', '\uFF0E', 'xn--', 'localhost', 'C:', 'c|'];
  let state = 20240611;
  const random = (n) => {  // mulberry32
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
  const inputs = [];
  while (inputs.length < count) {
    let text = Array.from(seeds[random(seeds.length)]);
    for (let edits = 1 + random(3); edits > 0; --edits) {
      const at = random(text.length + 1);
      switch (random(3)) {
        case 0: text.splice(at, 0, ...Array.from(pieces[random(pieces.length)])); break;
        case 1: text.splice(at, 1); break;
        default: {
          const end = random(text.length + 1);
          if (end > at) text.splice(at, 0, ...text.slice(at, end));
        }
      }
    }
    inputs.push(text.join(''));
  }
  return inputs;
}

// The hand-written file: comments kept, every input with the oracle's href.
function handWritten(text) {
  return text.split('\n').map((row) => {
    if (row.startsWith('"')) return line(JSON.parse(row));
    if (row.startsWith('[')) return line(JSON.parse(row)[0]);
    return row;
  }).join('\n');
}

function generated() {
  return [...combinedInputs(), ...longInputs(), ...mutatedInputs(1500)].map(line).join('\n') + '\n';
}

let stale = 0;
for (const [name, make] of [['url_corpus.jsonl', handWritten], ['url_generated.jsonl', generated]]) {
  const path = join(data, name);
  let current = '';
  try {
    current = readFileSync(path, 'utf8');
  } catch {}
  const wanted = make(current);
  if (wanted === current) continue;
  if (update) {
    writeFileSync(path, wanted);
    console.log(`rewrote ${path}`);
    continue;
  }
  ++stale;
  const have = current.split('\n'), want = wanted.split('\n');
  let shown = 0;
  for (let i = 0; i < Math.max(have.length, want.length) && shown < 20; ++i) {
    if (have[i] === want[i]) continue;
    ++shown;
    console.log(`${name}:${i + 1}\n  checked in: ${(have[i] ?? '(nothing)').slice(0, 200)}\n  the oracle: ${(want[i] ?? '(nothing)').slice(0, 200)}`);
  }
}
if (stale) {
  console.log('the corpus is not what the oracle gives: TARNU_UPDATE_CASES=1 rewrites it, for review in the diff');
  process.exit(1);
}
