// Checking a financial scene document; every broken rule throws its own message.
import { get, isList, isObject, type Obj } from '@/scene-spec/values';
import { FINANCIAL_SCENE_VERSION, THEMES, type FinancialScene } from './types';

export class FinanceValidationError extends Error {}

function fail(message: string): never {
  throw new FinanceValidationError(message);
}

const HEX6 = /^#[0-9a-fA-F]{6}$/;
const isHex = (v: unknown) => typeof v === 'string' && HEX6.test(v);
const num = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const int = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);
const text = (v: unknown): v is string => typeof v === 'string';
const given = (v: unknown) => v !== undefined && v !== null;
const oneOf = (v: unknown, list: readonly string[]) => typeof v === 'string' && list.includes(v);
const listOf = (v: unknown): unknown[] | null => (isList(v) ? v : null);
const rect4 = (v: unknown) => isList(v) && v.length === 4 && v.every(num);

/** Only https, the app's own asset scheme, or a loopback HTTP server (by its parsed host). */
export function isAllowedLogoUrl(url: string): boolean {
  if (url === '' || url.startsWith('https://') || url.startsWith('asset:')) return true;
  if (!url.startsWith('http://')) return false;
  try {
    return new URL(url).hostname === '127.0.0.1';
  } catch {
    return false;
  }
}

function brandOk(brand: unknown): boolean {
  if (!isObject(brand)) return false;
  if (given(brand.name) && !(text(brand.name) && brand.name.length <= 80)) return false;
  if (given(brand.primary) && !isHex(brand.primary)) return false;
  if (given(brand.logo_url) && !(text(brand.logo_url) && isAllowedLogoUrl(brand.logo_url))) return false;
  return true;
}

const STUDY_NEEDS: Record<string, number> = { opening: 1, growth: 3, margin: 2, compare: 0, segments: 2, outlook: 3 };
const STUDY_LAYOUTS = Object.keys(STUDY_NEEDS);
const nineBySixteen = (doc: Obj) => num(doc.width) && num(doc.height) && doc.width * 16 === doc.height * 9;

function validateStudyPage(doc: Obj, layout: unknown): void {
  if (!oneOf(layout, STUDY_LAYOUTS) || !nineBySixteen(doc) || doc.theme !== 'corporate_editorial') {
    fail('Invalid finance prototype motion design');
  }
  const metrics = listOf(doc.metrics) ?? [];
  if (metrics.length < STUDY_NEEDS[layout as string]!) fail('Incomplete finance study data');
  if (layout === 'compare' || layout === 'segments') {
    const points = listOf(get(doc.series, 'points'));
    const ok =
      doc.chart_type === 'bar' &&
      points !== null &&
      points.length === 2 &&
      points.every((p) => num(get(p, 'value')) && (get(p, 'value') as number) >= 0);
    if (!ok) fail('Incomplete finance study data');
  }
}

function validateChart(doc: Obj): void {
  const type = doc.chart_type;
  if (type === 'none') return;
  const points = listOf(get(doc.series, 'points'));
  if (!points || points.length === 0 || points.length > 2000) fail('Invalid finance chart data');
  for (const p of points) if (!isObject(p) || !text(p.label) || !num(p.value)) fail('Invalid finance chart data');
  if ((type === 'line' || type === 'area') && points.length < 2) fail('A line requires at least two observations');
  if ((type === 'bar' || type === 'donut') && points.length > 8) fail('Too many chart categories');
  if (type === 'donut') {
    const values = points.map((p) => (p as Obj).value as number);
    const sum = values.reduce((a, b) => a + b, 0);
    if (get(doc.series, 'structure') !== 'composition' || values.some((v) => v < 0) || !(sum > 0)) {
      fail('Invalid composition');
    }
  }
}

const RECIPES = ['price_to_chart', 'price_roll', 'trace_follow', 'event_line_art', 'keyword_replace', 'overview_return'];
const ICONS = ['none', 'pipeline', 'supply', 'inventory', 'valve', 'shipping', 'balance'];

/** Distance between two rectangles [x, y, w, h] (negative when they overlap). */
function separation(a: number[], b: number[]): number {
  const [ax, ay, aw, ah] = a as [number, number, number, number];
  const [bx, by, bw, bh] = b as [number, number, number, number];
  return Math.max(bx - (ax + aw), ax - (bx + bw), by - (ay + ah), ay - (by + bh));
}

function validatePriceStory(doc: Obj, design: Obj): void {
  const story = design.story;
  if (!isObject(story)) fail('Invalid price story');
  const observations = listOf(story.observations);
  const beats = listOf(story.beats);
  const storyOk =
    story.version === 'price-kinetic-v1' &&
    int(story.total_frames) &&
    story.total_frames >= 1 &&
    num(story.fps) &&
    story.fps > 0 &&
    isHex(story.primary) &&
    oneOf(story.palette_policy, ['theme', 'brand']) &&
    observations !== null &&
    observations.length >= 2 &&
    observations.length <= 100 &&
    beats !== null &&
    beats.length >= 1 &&
    beats.length <= 100;
  if (!storyOk) fail('Invalid price story');
  const total = story.total_frames as number;
  let previousX = -Infinity;
  for (const o of observations!) {
    if (!isObject(o) || !num(o.value) || !num(o.x) || !text(o.label) || !(o.x > previousX)) fail('Invalid price observation');
    previousX = o.x as number;
  }
  let previousEnd = 0;
  for (const b of beats!) {
    const inRange = (i: unknown) => int(i) && i >= 0 && i < observations!.length;
    const ok =
      isObject(b) &&
      oneOf(b.recipe, RECIPES) &&
      oneOf(b.icon, ICONS) &&
      int(b.start_frame) &&
      int(b.end_frame) &&
      int(b.value_frame) &&
      b.value_frame >= b.start_frame &&
      b.value_frame < b.end_frame &&
      b.start_frame === previousEnd &&
      b.end_frame > b.start_frame &&
      inRange(b.from_index) &&
      inRange(b.to_index) &&
      text(b.keyword) &&
      text(b.detail);
    if (!ok) fail('Invalid price beat');
    previousEnd = (b as Obj).end_frame as number;
  }
  if (previousEnd !== total) fail('Invalid price story duration');
  const beatList = beats as Obj[];

  const timeline = story.state_timeline;
  if (given(timeline)) {
    const t = isObject(timeline) ? timeline : {};
    const camera = listOf(t.camera);
    const layouts = listOf(t.layouts);
    const entities = listOf(t.entities);
    const minBeat = Math.ceil(2.5 * (story.fps as number));
    const headerOk =
      t.version === 'price-state-v1' &&
      t.total_frames === total &&
      t.fps === story.fps &&
      camera !== null &&
      camera.length === beatList.length &&
      layouts !== null &&
      layouts.length === beatList.length &&
      entities !== null &&
      entities.length <= 30000 &&
      get(t.pacing, 'max_chapter_beats') === 4 &&
      get(t.pacing, 'min_beat_duration_frames') === minBeat;
    if (!headerOk) fail('Invalid compiled price timeline');
    for (const b of beatList) if ((b.end_frame as number) - (b.start_frame as number) < minBeat) fail('Price beat is too short');
    const perChapter = new Map<unknown, number>();
    for (const b of beatList) {
      const n = (perChapter.get(b.chapter) ?? 0) + 1;
      perChapter.set(b.chapter, n);
      if (n > 4) fail('Too many price beats');
    }
    const ids = new Set<unknown>();
    for (const e of entities!) {
      const ent = isObject(e) ? e : {};
      const frames = [ent.enter_frame, ent.hold_frame, ent.exit_frame, ent.exit_end_frame];
      const framesOk = frames.every((f, i) => int(f) && f >= 0 && f <= total && (i === 0 || f >= (frames[i - 1] as number)));
      const lifecycleOk =
        isObject(e) &&
        !ids.has(ent.id) &&
        oneOf(ent.kind, ['segment', 'label', 'schematic']) &&
        int(ent.beat_index) &&
        ent.beat_index >= 0 &&
        ent.beat_index < beatList.length &&
        framesOk;
      if (!lifecycleOk) fail('Invalid price lifecycle');
      ids.add(ent.id);
      const beat = beatList[ent.beat_index as number]!;
      const unit = (v: unknown) => v === undefined || (num(v) && v >= 0 && v <= 1);
      const refOk =
        (ent.enter_frame as number) >= (beat.start_frame as number) &&
        (ent.exit_end_frame as number) <= (beat.end_frame as number) &&
        num(ent.opacity_from) &&
        num(ent.opacity_to) &&
        unit(ent.opacity_from) &&
        unit(ent.opacity_to) &&
        (ent.kind === 'schematic' ||
          (int(ent.observation_index) && ent.observation_index >= 0 && ent.observation_index < observations!.length));
      if (!refOk) fail('Invalid price lifecycle reference');
    }
    camera!.forEach((c, i) => {
      const beat = beatList[i]!;
      const cam = isObject(c) ? c : {};
      const clockOk =
        cam.beat_index === i &&
        cam.enter_frame === beat.start_frame &&
        cam.exit_frame === beat.end_frame &&
        int(cam.hold_frame) &&
        cam.hold_frame >= (beat.start_frame as number) &&
        cam.hold_frame <= (beat.end_frame as number);
      if (!clockOk) fail('Invalid price camera clock');
      const win = (w: unknown) => isList(w) && w.length === 2 && w.every(num);
      if (!win(cam.from_window) || !win(cam.to_window) || !rect4(cam.from_plot) || !rect4(cam.to_plot)) {
        fail('Invalid price camera geometry');
      }
      for (const w of [cam.from_window, cam.to_window] as number[][]) if (!(w[1]! > w[0]!)) fail('Invalid price camera range');
    });
    beatList.forEach((b, i) => {
      if (b.recipe !== 'event_line_art') return;
      const layout = isObject(layouts![i]) ? (layouts![i] as Obj) : {};
      const rect = get(layout.schematic, 'rect');
      const collide = () => fail('Price schematic collides with protected layout');
      if (!rect4(rect)) collide();
      const gap = num(layout.min_gap) ? layout.min_gap : 0;
      const others = [...(listOf(layout.protected) ?? []), ...(given(layout.detail) ? [layout.detail] : [])];
      for (const other of others) if (rect4(other) && separation(rect as number[], other as number[]) < gap) collide();
    });
  }
  const start = design.start_frame;
  if (!int(start) || start < 0 || start + (doc.duration_frames as number) > total) fail('Invalid price scene clock');
}

const MOTIFS = ['exchange_panels', 'liquidity_lanes', 'index_grid'];

function validateStickerWorld(doc: Obj, design: Obj): void {
  const world = design.world;
  const pages = listOf(get(world, 'scenes'));
  const moves = listOf(get(world, 'moves'));
  const ok =
    isObject(world) &&
    world.version === 'sticker-world-v1' &&
    oneOf(design.base, ['depth', 'finance']) &&
    int(design.start_frame) &&
    design.start_frame >= 0 &&
    oneOf(world.palette, ['corporate_orange', 'dark_gold', 'market_green_purple']) &&
    pages !== null &&
    pages.length >= 2 &&
    pages.length <= 12 &&
    moves !== null &&
    moves.length === pages.length - 1;
  if (!ok) fail('Invalid financial sticker world');
  const w = world as Obj;
  if (given(w.guide_icon) && !oneOf(w.guide_icon, ['dart', 'glider', 'folded'])) fail('Invalid world guide icon');
  if (given(w.background_design)) {
    const bg = w.background_design;
    const bgOk =
      isObject(bg) &&
      (!given(bg.pattern) || oneOf(bg.pattern, ['perspective_grid', 'market_grid', 'layered_panels'])) &&
      (!given(bg.depth) || oneOf(bg.depth, ['subtle', 'medium']));
    if (!bgOk) fail('Invalid background design');
  }
  if (given(w.primary) && !isHex(w.primary)) fail('Invalid brand primary');
  if (!num(w.total_frames) || w.total_frames <= 0) fail('Invalid world duration');
  let expectedStart = 0;
  const pageList = pages as Obj[];
  for (const page of pages!) {
    const p = isObject(page) ? page : null;
    const pageOk =
      p !== null &&
      isObject(p.spec) &&
      !given(p.spec.motion_design) &&
      num(p.x) &&
      p.x >= 0 &&
      p.x <= 20000 &&
      num(p.y) &&
      p.y >= 0 &&
      p.y <= 30000 &&
      num(p.start_frame) &&
      p.start_frame >= 0;
    if (!pageOk) fail('Invalid world page');
    const spec = p!.spec as Obj;
    validateDocument(spec, 1);
    if (given(p!.motif) && !oneOf(p!.motif, MOTIFS)) fail('Invalid financial background motif');
    if (spec.width !== 1080 || spec.height !== 1920 || spec.fps !== doc.fps || p!.start_frame !== expectedStart) {
      fail('World page clocks must be contiguous');
    }
    expectedStart = (p!.start_frame as number) + (spec.duration_frames as number);
    if (design.base === 'depth') validateStudyPage(spec, p!.layout);
    if (given(p!.focuses)) {
      const focuses = listOf(p!.focuses);
      if (!focuses || focuses.length > 5 || !focuses.every(rect4)) fail('Invalid data emphasis boxes');
    }
  }
  const pageEnd = (p: Obj) => (p.start_frame as number) + ((p.spec as Obj).duration_frames as number);
  let previousMoveEnd = -Infinity;
  moves!.forEach((move, i) => {
    const m = isObject(move) ? move : {};
    const from = pageList[i]!;
    const to = pageList[i + 1]!;
    const sameX = from.x === to.x;
    const sameY = from.y === to.y;
    const length = (m.end_frame as number) - (m.start_frame as number);
    const moveOk =
      m.from === i &&
      m.to === i + 1 &&
      m.boundary_frame === to.start_frame &&
      oneOf(m.axis, ['x', 'y']) &&
      (m.axis === 'y') === sameX &&
      num(m.start_frame) &&
      num(m.end_frame) &&
      length >= 60 &&
      length <= 150 &&
      (m.start_frame as number) >= (from.start_frame as number) &&
      (m.end_frame as number) <= pageEnd(to) &&
      sameX !== sameY;
    if (!moveOk) fail('World moves must use one axis and last 2–5 seconds');
    if ((m.start_frame as number) < previousMoveEnd) fail('Overlapping camera moves');
    previousMoveEnd = m.end_frame as number;
    if (given(m.shared_metric_id)) {
      const find = (p: Obj) => (listOf((p.spec as Obj).metrics) ?? []).find((x) => get(x, 'id') === m.shared_metric_id) as Obj | undefined;
      const a = find(from);
      const b = find(to);
      if (!a || !b || a.value !== b.value || a.unit !== b.unit) fail('A carried KPI must identify the same observation');
    }
  });
  if (pageEnd(pageList[pageList.length - 1]!) !== w.total_frames) fail('Invalid total world frames');
}

function validateBridge(bridge: unknown, boundary: number): void {
  const b = isObject(bridge) ? bridge : {};
  const ok =
    isObject(bridge) &&
    oneOf(b.kind, ['sticker_match', 'line_iris', 'bauhaus_pivot', 'shape_morph']) &&
    int(b.boundary_frame) &&
    int(b.duration_frames) &&
    b.duration_frames >= 12 &&
    b.duration_frames <= 72 &&
    isHex(b.color) &&
    text(b.id) &&
    b.id.length <= 80 &&
    text(b.label) &&
    b.label.length <= 70;
  if (!ok) fail('Invalid kinetic bridge');
  const anchor = (a: unknown) => isList(a) && a.length === 2 && a.every((v) => num(v) && v >= 0 && v <= 1920);
  if (!anchor(b.from) || !anchor(b.to)) fail('Invalid bridge anchor');
  if (b.boundary_frame !== boundary) fail('Bridge must match the scene boundary');
  if (given(b.carry) && !(text(b.carry) && b.carry.length <= 40)) fail('Invalid bridge carry');
}

function validateKinetic(doc: Obj, design: Obj): void {
  const ok =
    oneOf(design.base, ['depth', 'finance']) && int(design.start_frame) && design.start_frame >= 0 && nineBySixteen(doc);
  if (!ok) fail('Invalid kinetic finance profile');
  if (design.base === 'depth') validateStudyPage(doc, design.layout);
  const start = design.start_frame as number;
  if (given(design.transition_in)) validateBridge(design.transition_in, start);
  if (given(design.transition_out)) validateBridge(design.transition_out, start + (doc.duration_frames as number));
}

function validateStudy(doc: Obj, design: Obj): void {
  const start = design.start_frame;
  if (!num(start) || start < 0) fail('Invalid finance prototype motion design');
  validateStudyPage(doc, design.layout);
}

const THEME_NAMES = Object.keys(THEMES);

function validateDocument(doc: unknown, depth: number): asserts doc is Obj {
  if (!isObject(doc) || doc.version !== FINANCIAL_SCENE_VERSION || !oneOf(doc.theme, THEME_NAMES)) {
    fail('Invalid financial scene version/theme');
  }
  if (given(doc.surface_style) && !oneOf(doc.surface_style, ['auto', 'light', 'terminal'])) fail('Invalid finance surface');
  if (given(doc.brand) && !brandOk(doc.brand)) fail('Invalid finance brand');
  if (given(doc.guide_icon) && !oneOf(doc.guide_icon, ['dart', 'glider', 'folded'])) fail('Invalid finance guide icon');
  if (given(doc.element_motion) && doc.element_motion !== 'editorial-elements-v1') fail('Unknown element motion grammar');
  if (given(doc.brand_primary) && !isHex(doc.brand_primary)) fail('Invalid brand primary');
  const positive = (v: unknown) => num(v) && v > 0;
  if (
    !positive(doc.width) ||
    !positive(doc.height) ||
    !positive(doc.fps) ||
    !positive(doc.duration_frames) ||
    (doc.width as number) > 4096 ||
    (doc.height as number) > 4096 ||
    (doc.fps as number) > 120
  ) {
    fail('Invalid finance dimensions/clock');
  }
  if (!oneOf(doc.exit_direction, ['none', 'horizontal', 'diagonal'])) fail('Invalid finance camera');
  const assets = listOf(doc.assets);
  const metrics = listOf(doc.metrics);
  if (!assets || assets.length > 2 || !metrics || metrics.length > 3) fail('Invalid finance assets/metrics');
  for (const m of metrics) if (!isObject(m) || !num(m.value) || !text(m.label)) fail('Invalid finance metric');
  if (!oneOf(doc.chart_type, ['none', 'line', 'area', 'bar', 'donut'])) fail('Invalid finance chart');
  validateChart(doc);
  const design = doc.motion_design;
  if (depth > 0 || !isObject(design)) return;
  switch (design.version) {
    case 'price-kinetic-v1':
      return validatePriceStory(doc, design);
    case 'editorial-sticker-v3':
      return validateStickerWorld(doc, design);
    case 'editorial-kinetic-v2':
      return validateKinetic(doc, design);
    case 'editorial-depth-v1':
      return validateStudy(doc, design);
  }
}

/** Answers the document when every rule holds; otherwise throws the message of the first broken rule. */
export function validateFinancialScene(doc: unknown): FinancialScene {
  try {
    validateDocument(doc, 0);
  } catch (e) {
    if (e instanceof FinanceValidationError) throw e;
    // a hostile object (throwing getter, revoked proxy) is not a document
    fail('Invalid financial scene version/theme');
  }
  return doc as FinancialScene;
}
