import { describe, expect, it } from 'vitest';
import { FinanceValidationError, isAllowedLogoUrl, validateFinancialScene } from '@/finance';
import {
  bridgeSample,
  financeSample,
  kineticSample,
  priceStorySample,
  stickerWorldSample,
  studySample,
  worldPage,
} from '../../harness/scene-samples';

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
const change = (doc: Json, edit: (d: Json) => void) => {
  const copy = structuredClone(doc);
  edit(copy);
  return copy;
};
const base = financeSample();
const story = priceStorySample();
const world = stickerWorldSample();
const kinetic = kineticSample();
const study = studySample('growth');
const S = (d: Json) => d.motion_design.story;
const T = (d: Json) => d.motion_design.story.state_timeline;
const Wd = (d: Json) => d.motion_design.world;

describe('validateFinancialScene', () => {
  it.each<[string, Json]>([
    ['the base page', base],
    ['a price story', story],
    ['a sticker world', world],
    ['kinetic bridges', kinetic],
    ['every study layout', studySample('outlook')],
    ['a compare study', studySample('compare')],
    ['a brand with an empty logo', financeSample({ brand: { name: 'B', primary: '#112233', logo_url: '' } })],
    ['a loopback logo', financeSample({ brand: { logo_url: 'http://127.0.0.1:4100/logo.png' } })],
    ['a donut of 30 and 70', financeSample({ chart_type: 'donut', series: { structure: 'composition', points: [{ label: 'a', value: 30 }, { label: 'b', value: 70 }] } })],
    ['a 150-frame world move', change(world, (d) => {
      Wd(d).moves[0].start_frame = 60;
      Wd(d).moves[0].end_frame = 210;
    })],
    ['a 16:9 price story', change(story, (d) => Object.assign(d, { width: 1920, height: 1080 }))],
  ])('accepts %s', (_n, doc) => {
    expect(validateFinancialScene(doc)).toBe(doc);
  });

  it.each<[string, Json | null, string]>([
    ['null', null, 'Invalid financial scene version/theme'],
    ['an unknown theme', change(base, (d) => (d.theme = 'neon')), 'Invalid financial scene version/theme'],
    ['an unknown surface', change(base, (d) => (d.surface_style = 'glass')), 'Invalid finance surface'],
    ['a remote plain-HTTP logo', change(base, (d) => (d.brand = { logo_url: 'http://127.0.0.1.evil.example/x.png' })), 'Invalid finance brand'],
    ['an unknown guide icon', change(base, (d) => (d.guide_icon = 'kite')), 'Invalid finance guide icon'],
    ['an unknown element motion', change(base, (d) => (d.element_motion = 'v2')), 'Unknown element motion grammar'],
    ['a short brand colour', change(base, (d) => (d.brand_primary = '#FFF')), 'Invalid brand primary'],
    ['a page wider than 4096', change(base, (d) => (d.width = 5000)), 'Invalid finance dimensions/clock'],
    ['an unknown camera', change(base, (d) => (d.exit_direction = 'up')), 'Invalid finance camera'],
    ['three pictures', change(base, (d) => (d.assets = [{}, {}, {}])), 'Invalid finance assets/metrics'],
    ['a metric without value', change(base, (d) => (d.metrics[0].value = Infinity)), 'Invalid finance metric'],
    ['an unknown chart', change(base, (d) => (d.chart_type = 'pie')), 'Invalid finance chart'],
    ['an empty series', change(base, (d) => (d.series.points = [])), 'Invalid finance chart data'],
    ['a one-point line', change(base, (d) => (d.series.points = [{ label: 'a', value: 1 }])), 'A line requires at least two observations'],
    ['nine bars', change(base, (d) => Object.assign(d, { chart_type: 'bar', series: { points: Array.from({ length: 9 }, (_, i) => ({ label: 'b' + i, value: i })) } })), 'Too many chart categories'],
    ['a donut of zeros', change(base, (d) => Object.assign(d, { chart_type: 'donut', series: { structure: 'composition', points: [{ label: 'a', value: 0 }] } })), 'Invalid composition'],
    ['a story of one observation', change(story, (d) => (S(d).observations = S(d).observations.slice(0, 1))), 'Invalid price story'],
    ['observations out of order', change(story, (d) => (S(d).observations[2].x = 2)), 'Invalid price observation'],
    ['a beat with a gap', change(story, (d) => (S(d).beats[1].start_frame = 91)), 'Invalid price beat'],
    ['beats short of the story', change(story, (d) => (S(d).total_frames = 200)), 'Invalid price story duration'],
    ['a timeline of another rate', change(story, (d) => (T(d).fps = 25)), 'Invalid compiled price timeline'],
    ['a beat below 2.5 s', change(story, (d) => {
      S(d).beats[0].end_frame = 60;
      S(d).beats[1].start_frame = 60;
      S(d).beats[0].value_frame = 10;
      T(d).camera[0].exit_frame = 60;
      T(d).camera[1].enter_frame = 60;
    }), 'Price beat is too short'],
    ['five beats in a chapter', change(story, (d) => {
      const beats = Array.from({ length: 5 }, (_, i) => ({ ...S(d).beats[0], start_frame: i * 90, end_frame: (i + 1) * 90, value_frame: i * 90 + 10 }));
      Object.assign(S(d), { beats, total_frames: 450 });
      Object.assign(T(d), { total_frames: 450, entities: [], camera: beats.map((b, i) => ({ ...T(d).camera[0], beat_index: i, enter_frame: b.start_frame, hold_frame: b.start_frame, exit_frame: b.end_frame })), layouts: beats.map(() => ({})) });
    }), 'Too many price beats'],
    ['a repeated entity id', change(story, (d) => (T(d).entities[1].id = T(d).entities[0].id)), 'Invalid price lifecycle'],
    ['an entity outside its beat', change(story, (d) => (T(d).entities[0].exit_end_frame = 120)), 'Invalid price lifecycle reference'],
    ['a camera off its beat', change(story, (d) => (T(d).camera[1].enter_frame = 91)), 'Invalid price camera clock'],
    ['a window of one number', change(story, (d) => (T(d).camera[0].from_window = [1])), 'Invalid price camera geometry'],
    ['a reversed window', change(story, (d) => (T(d).camera[0].to_window = [9, 3])), 'Invalid price camera range'],
    ['a schematic over the detail', change(story, (d) => (T(d).layouts[1].schematic.rect = [80, 880, 300, 300])), 'Price schematic collides with protected layout'],
    ['a scene past the story', change(story, (d) => (d.motion_design.start_frame = 10)), 'Invalid price scene clock'],
    ['a world of one page', change(world, (d) => {
      Wd(d).scenes.pop();
      Wd(d).moves = [];
    }), 'Invalid financial sticker world'],
    ['an unknown world guide', change(world, (d) => (Wd(d).guide_icon = 'kite')), 'Invalid world guide icon'],
    ['an unknown background', change(world, (d) => (Wd(d).background_design.pattern = 'dots')), 'Invalid background design'],
    ['a bad world primary', change(world, (d) => (Wd(d).primary = 'orange')), 'Invalid brand primary'],
    ['a world without duration', change(world, (d) => (Wd(d).total_frames = 0)), 'Invalid world duration'],
    ['a page far away', change(world, (d) => (Wd(d).scenes[1].x = 20001)), 'Invalid world page'],
    ['a page with a bad document', change(world, (d) => (Wd(d).scenes[1].spec.theme = 'neon')), 'Invalid financial scene version/theme'],
    ['an unknown motif', change(world, (d) => (Wd(d).scenes[0].motif = 'waves')), 'Invalid financial background motif'],
    ['a page that starts late', change(world, (d) => (Wd(d).scenes[1].start_frame = 151)), 'World page clocks must be contiguous'],
    ['six focus boxes', change(world, (d) => (Wd(d).scenes[0].focuses = Array(6).fill([0, 0, 1, 1]))), 'Invalid data emphasis boxes'],
    ['a 59-frame move', change(world, (d) => (Wd(d).moves[0].start_frame = 151)), 'World moves must use one axis and last 2–5 seconds'],
    ['a diagonal move', change(world, (d) => (Wd(d).scenes[1].y = 2000)), 'World moves must use one axis and last 2–5 seconds'],
    ['overlapping moves', change(world, (d) => {
      Wd(d).scenes.push(worldPage(2, { x: 1200, y: 2000 }));
      Wd(d).total_frames = 450;
      Wd(d).moves.push({ from: 1, to: 2, boundary_frame: 300, axis: 'y', start_frame: 200, end_frame: 290 });
    }), 'Overlapping camera moves'],
    ['a carried figure that differs', change(world, (d) => (Wd(d).scenes[1].spec.metrics[0].value = 13)), 'A carried KPI must identify the same observation'],
    ['world pages short of the total', change(world, (d) => (Wd(d).total_frames = 320)), 'Invalid total world frames'],
    ['a square kinetic page', change(kinetic, (d) => (d.width = 1920)), 'Invalid kinetic finance profile'],
    ['a bridge of 80 frames', change(kinetic, (d) => (d.motion_design.transition_in.duration_frames = 80)), 'Invalid kinetic bridge'],
    ['an anchor off the page', change(kinetic, (d) => (d.motion_design.transition_out.to = [2000, 10])), 'Invalid bridge anchor'],
    ['a bridge off the boundary', change(kinetic, (d) => (d.motion_design.transition_out = bridgeSample(449))), 'Bridge must match the scene boundary'],
    ['a long carry', change(kinetic, (d) => (d.motion_design.transition_out.carry = 'x'.repeat(41))), 'Invalid bridge carry'],
    ['a study in another theme', change(study, (d) => (d.theme = 'dark_gold')), 'Invalid finance prototype motion design'],
    ['a growth study with two figures', change(study, (d) => d.metrics.pop()), 'Incomplete finance study data'],
  ])('refuses %s', (_n, doc, message) => {
    let thrown: unknown;
    try {
      validateFinancialScene(doc);
    } catch (e) {
      thrown = e;
    }
    expect(thrown).toBeInstanceOf(FinanceValidationError);
    expect((thrown as Error).message).toBe(message);
  });

  it('throws only its own messages on hostile documents', () => {
    const deep: Json = {};
    let at = deep;
    for (let i = 0; i < 10_000; i++) at = at.n = {};
    const hostile = [
      new Proxy({}, { get: () => { throw new Error('boom'); } }),
      change(base, (d) => (d.series.points = Array(200_000).fill({ label: 'x', value: 1 }))),
      change(story, (d) => (T(d).entities = Array(40_000).fill(T(d).entities[0]))),
      change(base, (d) => (d.width = NaN)),
      change(base, (d) => (d.metrics[0].label = Symbol('x'))),
      Object.assign(change(base, () => {}), { brand: { name: deep } }),
      Object.assign(change(base, () => {}), { metrics: deep }),
    ];
    for (const doc of hostile) {
      expect(() => validateFinancialScene(doc)).toThrow(FinanceValidationError);
    }
  });

  it.each([
    ['https://cdn.example/logo.png', true],
    ['asset://localhost/logo.png', true],
    ['http://127.0.0.1:8000/logo.png', true],
    ['http://127.0.0.1.evil.example/logo.png', false],
    ['http://127.0.0.1@evil.example/logo.png', false],
    ['http://localhost/logo.png', false],
    ['ftp://x/logo.png', false],
  ])('logo URL %s allowed: %s', (url, ok) => expect(isAllowedLogoUrl(url)).toBe(ok));
});
