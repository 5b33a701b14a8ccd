// Collecting the translatable texts of a paper-cutout scene: narration, meta
// fields, text overlays, and the texts inside its code (CONFIG scenes), its
// DATA object or its scene spec. Scene code is parsed with the
// TypeScript compiler, loaded on demand with this module.
import type * as TS from 'typescript';
import type { ProjectScene } from '@/project/types';

export type Ts = typeof TS;

let compiler: Promise<Ts> | null = null;
/** The TypeScript compiler (a large chunk, fetched the first time). */
export function loadTypeScript(): Promise<Ts> {
  compiler ??= import('typescript').then((m) => ((m as { default?: Ts }).default ?? m) as Ts);
  return compiler;
}

export interface Item {
  id: string;
  text: string;
}

export interface CodeSlot {
  id: string;
  start: number;
  end: number;
  jsx: boolean;
}

export type BundleKind = 'config' | 'data' | 'spec';

export interface SceneBundle {
  scene: ProjectScene;
  narrationId: string;
  items: Item[];
  kind: BundleKind;
  slots: CodeSlot[];
  data?: Record<string, unknown>;
}

export const META_FIELDS = ['title', 'headline', 'lead_in', 'hero_headline', 'supporting_phrase'] as const;
const TEXT_KEYS = new Set(['headline', 'kicker', 'support', 'label', 'label_start', 'label_end']);
const SKIPPED_KEYS = new Set(['assets', 'layout', 'colors', 'design', 'identity']);

/** A non-blank string with at least one letter of any script. */
export function isTranslatable(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '' && /\p{L}/u.test(value);
}

export const isPlainRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function sceneLabel(scene: ProjectScene): string {
  return String(scene.scene_id ?? '');
}

/** The texts of a DATA object or scene spec, by dotted key chain. */
export function objectTexts(root: unknown): { path: (string | number)[]; text: string }[] {
  const out: { path: (string | number)[]; text: string }[] = [];
  const walk = (value: unknown, path: (string | number)[], key: string | number | null) => {
    if (typeof value === 'string') {
      if (typeof key === 'string' && TEXT_KEYS.has(key) && isTranslatable(value)) out.push({ path, text: value });
      return;
    }
    if (Array.isArray(value)) value.forEach((v, i) => walk(v, [...path, i], key));
    else if (isPlainRecord(value))
      for (const [k, v] of Object.entries(value)) if (!SKIPPED_KEYS.has(k)) walk(v, [...path, k], k);
  };
  walk(root, [], null);
  return out;
}

export function parseScene(ts: Ts, code: string): TS.SourceFile {
  return ts.createSourceFile('scene.tsx', code, ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
}

/** The declaration of a variable `name` with an initialiser, anywhere in the file. */
export function findDeclaration(ts: Ts, file: TS.SourceFile, name: string): TS.VariableDeclaration | null {
  let found: TS.VariableDeclaration | null = null;
  const visit = (node: TS.Node) => {
    if (found) return;
    if (ts.isVariableDeclaration(node) && ts.isIdentifier(node.name) && node.name.text === name && node.initializer) found = node;
    else ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

const TEXT_CALLS = new Set(['heading', 'note', 'label', 'stamp']);

function isConfigIndex(ts: Ts, expr: TS.Expression): boolean {
  return ts.isPropertyAccessExpression(expr) && ts.isIdentifier(expr.expression) && expr.expression.text === 'CONFIG' && expr.name.text === 'index';
}

/** The visits a CONFIG scene's code makes: the taken `switch` case only, text calls and JSX texts. */
export function walkConfigCode(
  ts: Ts,
  file: TS.SourceFile,
  index: unknown,
  onString: (node: TS.StringLiteral | TS.NoSubstitutionTemplateLiteral) => void,
  onJsxText: (node: TS.JsxText) => void,
  onCall?: (node: TS.CallExpression, name: string) => void,
): void {
  const visit = (node: TS.Node): void => {
    if (ts.isSwitchStatement(node) && isConfigIndex(ts, node.expression)) {
      const clauses = node.caseBlock.clauses;
      const taken =
        clauses.find((c) => ts.isCaseClause(c) && ts.isNumericLiteral(c.expression) && Number(c.expression.text) === index) ??
        clauses.find((c) => ts.isDefaultClause(c));
      if (taken) taken.statements.forEach(visit);
      return;
    }
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && TEXT_CALLS.has(node.expression.text)) {
      const name = node.expression.text;
      const [first, second] = node.arguments;
      if (first && (ts.isStringLiteral(first) || ts.isNoSubstitutionTemplateLiteral(first))) onString(first);
      if (name === 'heading' && second && ts.isArrayLiteralExpression(second))
        for (const el of second.elements) if (ts.isStringLiteral(el) || ts.isNoSubstitutionTemplateLiteral(el)) onString(el);
      onCall?.(node, name);
    }
    if (ts.isJsxText(node)) onJsxText(node);
    ts.forEachChild(node, visit);
  };
  visit(file);
}

function fail(scene: ProjectScene, rest: string): never {
  throw new Error('Scene ' + sceneLabel(scene) + rest);
}

/** The bundle of one scene; throws the message the dialog shows. */
export function collectScene(ts: Ts, scene: ProjectScene): SceneBundle {
  const id = sceneLabel(scene);
  const prefix = 'scene_' + id;
  const narration = String(scene.voice_transcript || scene.summary_text || '').trim();
  if (!narration) fail(scene, ' thiếu lời dẫn. Hãy bổ sung script trước.');
  const items: Item[] = [{ id: prefix + '.narration', text: narration }];
  for (const field of META_FIELDS) if (isTranslatable(scene[field])) items.push({ id: `${prefix}.meta.${field}`, text: String(scene[field]) });
  (Array.isArray(scene.elements) ? scene.elements : []).forEach((el, i) => {
    if (isPlainRecord(el) && el.type === 'text' && isTranslatable(el.content)) items.push({ id: `${prefix}.overlay.${i}`, text: el.content });
  });
  const code = typeof scene.code === 'string' ? scene.code : '';
  const file = parseScene(ts, code);
  const config = findDeclaration(ts, file, 'CONFIG');
  const slots: CodeSlot[] = [];
  if (config) {
    if (!code.includes('russia-editorial-v3') || !findDeclaration(ts, file, 'sec')) fail(scene, ': custom CONFIG chưa hỗ trợ chuyển ngôn ngữ an toàn.');
    let parsed: unknown;
    try {
      parsed = JSON.parse(config.initializer!.getText(file));
    } catch {
      fail(scene, ': custom CONFIG chưa hỗ trợ chuyển ngôn ngữ an toàn.');
    }
    const index = isPlainRecord(parsed) ? parsed.index : undefined;
    const add = (start: number, end: number, text: string, jsx: boolean) => {
      if (!isTranslatable(text) || slots.some((s) => s.start === start)) return;
      const slot = { id: `${prefix}.jsx_${start}`, start, end, jsx };
      slots.push(slot);
      items.push({ id: slot.id, text: text.trim() });
    };
    walkConfigCode(
      ts,
      file,
      index,
      (s) => add(s.getStart(file), s.end, s.text, false),
      (j) => add(j.getStart(file), j.end, j.text, true),
    );
    return { scene, narrationId: items[0]!.id, items, kind: 'config', slots };
  }
  const dataDecl = findDeclaration(ts, file, 'DATA');
  if (dataDecl) {
    let data: unknown;
    try {
      data = JSON.parse(dataDecl.initializer!.getText(file));
    } catch {
      fail(scene, ': DATA không phải JSON.');
    }
    if (!isPlainRecord(data) || !('layout' in data) || !('plan' in data) || !('exit' in data)) fail(scene, ': DATA không được hỗ trợ.');
    for (const t of objectTexts(data)) items.push({ id: `${prefix}.data.${t.path.join('.')}`, text: t.text });
    return { scene, narrationId: items[0]!.id, items, kind: 'data', slots, data };
  }
  if (isPlainRecord(scene.render_spec) && !code) {
    for (const t of objectTexts(scene.render_spec)) items.push({ id: `${prefix}.spec.${t.path.join('.')}`, text: t.text });
    return { scene, narrationId: items[0]!.id, items, kind: 'spec', slots };
  }
  fail(scene, ': chưa hỗ trợ sửa đầy đủ chữ/timing của code này.');
}

/** Narrations empty, every other item its source text. */
export function initialTranslations(bundles: SceneBundle[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const b of bundles) for (const item of b.items) out[item.id] = item.id === b.narrationId ? '' : item.text;
  return out;
}

export function allTranslated(bundles: SceneBundle[], map: Record<string, string>): boolean {
  return bundles.every((b) => b.items.every((i) => (map[i.id] ?? '').trim() !== ''));
}
