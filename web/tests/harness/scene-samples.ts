// Sample scene documents shared by the unit and page tests of the SceneSpec renderers.

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any

/** A valid vox-scene-v1 spec (1080 x 1920, 30 fps, 6 s) using every motif. */
export function sceneSpecSample(over: Json = {}): Json {
  return {
    version: 'vox-scene-v1',
    identity: { scene_id: 's1', scene_index: 1, total_scenes: 3, content_hash: 'h', spec_revision: 1 },
    clock: {
      fps: 30,
      duration_frames: 180,
      duration_sec: 6,
      motion_seed: 'seed',
      timing_ratios: { short_factor: 1, delay_sec: 0.12, context_enter_sec: 1.8 },
    },
    design: {
      width: 1080,
      height: 1920,
      aspect_ratio: '9:16',
      composition: 'center',
      colors: { ink: '#1A1A1A', accent: '#C82925', paper: '#FAF8F5', pattern: 'none', patternSize: '24px 24px' },
    },
    layout: {
      hero: [38, 576, 572, 922],
      context: [615, 1190, 367, 422],
      title: [594, 230, 421, 768],
      explanation: [108, 1613, 864, 173],
      align: 'left',
    },
    assets: [],
    text: { kicker: 'KICKER', headline: 'A headline that wraps over lines', support: 'Support text here', align: 'left' },
    motion: {
      version: 'semantic-motion-v2',
      metaphor: 'm',
      systems: [
        { id: 'f', primitive: 'frame', start_frame: 10, end_frame: 40, anchor: 'hero' },
        { id: 'h', primitive: 'halo', start_frame: 10, end_frame: 40, anchor: 'context', params: { x: 500, y: 160 } },
        { id: 't', primitive: 'trace', start_frame: 20, end_frame: 60, params: { points: [[0, 0], [500, 300], [1000, 100]], label_start: 'A', label_end: 'B' } },
        { id: 'a', primitive: 'arrow', start_frame: 20, end_frame: 60, params: { points: [[100, 100], [900, 100]] } },
        { id: 'c', primitive: 'counter', start_frame: 30, end_frame: 90, anchor: 'title', params: { from: 0, to: 250, label: 'units' } },
        { id: 'n', primitive: 'connections', start_frame: 30, end_frame: 90, params: { nodes: [{ x: 100, y: 50, label: 'x' }, { x: 900, y: 50, label: 'y' }], mode: 'spread' } },
        { id: 'st', primitive: 'stamp', start_frame: 45, end_frame: 60, anchor: 'explanation', params: { x: 500, y: 160, label: 'OK' } },
        { id: 'g', primitive: 'growth', start_frame: 40, end_frame: 100, params: { x: 100, y: 100, width: 200, height: 150, label: 'g' } },
        { id: 'u', primitive: 'underline', start_frame: 40, end_frame: 100, anchor: 'title', params: { x: 0, y: 300, width: 400 } },
      ],
    },
    exit: { direction: 'horizontal', start_sec: 4.6, travel_sec: 1.4 },
    ...over,
  };
}

/** A valid financial-scene-v1 page (9:16, 30 fps, 6 s) with a line chart. */
export function financeSample(over: Json = {}): Json {
  return {
    version: 'financial-scene-v1',
    theme: 'dark_gold',
    width: 1080,
    height: 1920,
    fps: 30,
    duration_frames: 180,
    exit_direction: 'horizontal',
    index: 1,
    total_scenes: 4,
    headline: 'Giá vàng tăng mạnh trong quý',
    support: 'Giá bình quân cao hơn cùng kỳ.',
    source: 'Nguồn mẫu',
    as_of: '2026-01-31',
    assets: [],
    metrics: [
      { id: 'rev', label: 'Doanh thu', value: 12.5, unit: '%', status: 'estimate', qualifier: 'approx' },
      { label: 'Lợi nhuận', value: 3400, unit: 'tỷ' },
    ],
    chart_type: 'line',
    series: {
      label: 'Giá',
      unit: 'USD',
      points: [
        { label: '2026-01-01', value: 10 },
        { label: '2026-01-02', value: 12 },
        { label: '2026-01-10', value: 11 },
      ],
    },
    ...over,
  };
}

function beat(start: number, end: number, recipe: string, over: Json = {}): Json {
  return { recipe, icon: 'pipeline', start_frame: start, end_frame: end, value_frame: start + 30, from_index: 0, to_index: 1, keyword: 'Giá', detail: 'Chi tiết', chapter: 0, ...over };
}

/** A price story of two 90-frame beats with a compiled timeline. */
export function priceStorySample(over: Json = {}, storyOver: Json = {}): Json {
  const beats = [beat(0, 90, 'price_roll'), beat(90, 180, 'event_line_art', { icon: 'valve', from_index: 1, to_index: 2 })];
  const entities: Json[] = [];
  beats.forEach((b, i) => {
    for (const k of [0, 1, 2]) {
      entities.push({ id: `seg-${i}-${k}`, kind: 'segment', beat_index: i, observation_index: k, enter_frame: b.start_frame, hold_frame: b.start_frame + 20, exit_frame: b.end_frame - 10, exit_end_frame: b.end_frame, opacity_from: 0, opacity_to: 1 });
      entities.push({ id: `lab-${i}-${k}`, kind: 'label', beat_index: i, observation_index: k, enter_frame: b.start_frame, hold_frame: b.start_frame + 20, exit_frame: b.end_frame - 10, exit_end_frame: b.end_frame, opacity_from: 0, opacity_to: 1 });
    }
  });
  entities.push({ id: 'sch', kind: 'schematic', beat_index: 1, enter_frame: 90, hold_frame: 100, exit_frame: 170, exit_end_frame: 180, opacity_from: 0, opacity_to: 1 });
  const camera = beats.map((b, i) => ({ beat_index: i, enter_frame: b.start_frame, hold_frame: b.start_frame + 30, exit_frame: b.end_frame, from_window: [0, 10], to_window: [5, 20], from_plot: [105, 1050, 870, 520], to_plot: [105, 1050, 870, 520] }));
  const layouts = beats.map(() => ({ schematic: { rect: [330, 430, 300, 300] }, protected: [[80, 200, 920, 160]], detail: [80, 900, 920, 120], min_gap: 24 }));
  return financeSample({
    chart_type: 'none',
    series: undefined,
    motion_design: {
      version: 'price-kinetic-v1',
      start_frame: 0,
      story: {
        version: 'price-kinetic-v1',
        total_frames: 180,
        fps: 30,
        primary: '#F5BD23',
        palette_policy: 'theme',
        observations: [
          { value: 80, x: 1, label: 'Ngày 1', unit: 'USD' },
          { value: 95, x: 8, label: 'Ngày 8', unit: 'USD' },
          { value: 88, x: 15, label: 'Ngày 15', unit: 'USD' },
        ],
        beats,
        chapters: [{ headline: 'Chương một', start_frame: 0, end_frame: 180 }],
        state_timeline: { version: 'price-state-v1', total_frames: 180, fps: 30, camera, layouts, entities, pacing: { max_chapter_beats: 4, min_beat_duration_frames: 75 } },
        ...storyOver,
      },
    },
    ...over,
  });
}

export function worldPage(i: number, over: Json = {}, specOver: Json = {}): Json {
  return {
    x: i * 1200,
    y: 0,
    start_frame: i * 150,
    motif: 'index_grid',
    focuses: [[80, 400, 400, 200]],
    spec: financeSample({ index: i + 1, duration_frames: 150, chart_type: 'bar', series: { label: 'Mảng', points: [{ label: 'A', value: 5 }, { label: 'B', value: -2 }] }, metrics: [{ id: 'rev', label: 'Doanh thu', value: 12, unit: '%' }], ...specOver }),
    ...over,
  };
}

/** A sticker world of two pages joined by one 90-frame move along x. */
export function stickerWorldSample(over: Json = {}, worldOver: Json = {}): Json {
  return financeSample({
    duration_frames: 300,
    chart_type: 'none',
    series: undefined,
    motion_design: {
      version: 'editorial-sticker-v3',
      base: 'finance',
      start_frame: 0,
      world: {
        version: 'sticker-world-v1',
        palette: 'corporate_orange',
        scenes: [worldPage(0), worldPage(1)],
        moves: [{ from: 0, to: 1, boundary_frame: 150, axis: 'x', start_frame: 120, end_frame: 210, shared_metric_id: 'rev' }],
        guide_icon: 'glider',
        background_design: { pattern: 'perspective_grid', depth: 'medium' },
        primary: '#E8742A',
        total_frames: 300,
        ...worldOver,
      },
    },
    ...over,
  });
}

export function bridgeSample(boundary: number, over: Json = {}): Json {
  return { kind: 'sticker_match', boundary_frame: boundary, duration_frames: 24, color: '#247451', id: 'b1', label: 'Tiếp theo', from: [100, 1500], to: [975, 1770], ...over };
}

export function kineticSample(over: Json = {}, designOver: Json = {}): Json {
  return financeSample({
    duration_frames: 150,
    motion_design: {
      version: 'editorial-kinetic-v2',
      base: 'finance',
      start_frame: 300,
      art: 'energy',
      transition_in: bridgeSample(300, { kind: 'line_iris' }),
      transition_out: bridgeSample(450, { kind: 'shape_morph', carry: '+12%' }),
      ...designOver,
    },
    ...over,
  });
}

export function studySample(layout = 'growth', over: Json = {}): Json {
  return financeSample({
    theme: 'corporate_editorial',
    chart_type: layout === 'compare' || layout === 'segments' ? 'bar' : 'none',
    series: layout === 'compare' || layout === 'segments' ? { label: 'Kỳ', points: [{ label: '2025', value: 40 }, { label: '2026', value: 55 }] } : undefined,
    metrics: [
      { label: 'Doanh thu', value: 120, unit: 'tỷ' },
      { label: 'Biên', value: 18, unit: '%' },
      { label: 'Tăng', value: 9, unit: '%' },
    ],
    motion_design: { version: 'editorial-depth-v1', layout, start_frame: 0 },
    ...over,
  });
}
