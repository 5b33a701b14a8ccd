// The page's modules import one another one way: a circle (types included)
// makes the order in which modules start depend on who is imported first.
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { expect, it } from 'vitest';

const web = fileURLToPath(new URL('../..', import.meta.url));
const src = join(web, 'src');

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? sources(join(dir, e.name)) : /\.tsx?$/.test(e.name) && !e.name.endsWith('.d.ts') ? [join(dir, e.name)] : [],
  );
}

/** Every circle of imports among the page's sources, each as the files along it. */
function circles(): string[][] {
  const config = ts.readConfigFile(join(web, 'tsconfig.json'), ts.sys.readFile).config;
  const options = ts.parseJsonConfigFileContent(config, ts.sys, web).options;
  const cache = ts.createModuleResolutionCache(web, (f) => f, options);
  const files = sources(src);
  const known = new Set(files);
  const edges = new Map<string, string[]>();
  for (const file of files) {
    const imports = ts.preProcessFile(readFileSync(file, 'utf8'), true, true).importedFiles;
    const targets = imports
      .map((i) => ts.resolveModuleName(i.fileName, file, options, ts.sys, cache).resolvedModule?.resolvedFileName)
      .filter((f): f is string => !!f && known.has(resolve(f)))
      .map((f) => resolve(f));
    edges.set(file, targets);
  }
  // Tarjan's strongly connected components
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  let next = 0;
  const visit = (v: string) => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    onStack.add(v);
    for (const w of edges.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) === index.get(v)) {
      const part: string[] = [];
      let w: string;
      do {
        w = stack.pop()!;
        onStack.delete(w);
        part.push(w.slice(src.length + 1));
      } while (w !== v);
      if (part.length > 1 || (edges.get(v) ?? []).includes(v)) found.push(part.sort());
    }
  };
  for (const f of files) if (!index.has(f)) visit(f);
  return found;
}

// reads and resolves every source file: generous on a loaded machine
it('has no import circles among the page sources', { timeout: 180_000 }, () => {
  expect(circles()).toEqual([]);
});
