'use client';
// The selected overlay element: text, picture or gradient card controls,
// display time and the element actions.
import { FontCatalog } from '@/captions/catalog';
import { ensureCaptionFonts } from '@/captions/fonts';
import { AnimationPanel } from './AnimationPanel';
import { ColorField } from './ColorField';
import { ACCENT_SWATCHES, GLASS_TINTS, GRADIENT_DIRECTIONS, MULTI_COLOUR_GRADIENTS, TEXT_PLATES, TWO_COLOUR_GRADIENTS, colourModePatch, glassPresetPatch, platePatch, textColourMode, type TextColourMode } from './colour-rules';
import { Chip, Chips, Section, Slider, pct } from './controls';
import { PICTURE_BLEND_MODES, TEXT_BLEND_MODES, clamp, displayDuration, elementOpacity, elementSpan, endRange, gradientHeightPatch, isPictureElement, round1, startRange, textBlendPatch, withEnd, withStart } from './rules';
import type { ElementPatch, ElementStyle, StudioElement } from './types';

export interface ElementPanelProps {
  element: StudioElement;
  sceneDuration?: number;
  onUpdate: (patch: ElementPatch) => void;
  onDelete: () => void;
  onDuplicate: () => void;
  onReorder: (direction: 'up') => void;
}

const PRESETS_3D: ReadonlyArray<readonly [string, number, number, number]> = [
  ['2D Chuẩn', 0, 0, 0], ['Nghiêng Trái', 8, -25, 6], ['Nghiêng Phải', 8, 25, 6], ['Ngửa Sau', 30, 0, 8], ['Nổi Khối 3D', 12, -15, 14],
];

function DisplayTime({ element, sceneDuration, onUpdate }: Pick<ElementPanelProps, 'element' | 'sceneDuration' | 'onUpdate'>) {
  const d = displayDuration(sceneDuration);
  const { start, end } = elementSpan(element, d);
  const [slo, shi] = startRange(d);
  const [elo, ehi] = endRange(d, start);
  const half = round1(d / 2);
  return (
    <Section title="⏱️ Thời gian hiển thị">
      <div className="text-xs text-slate-300" data-testid="display-span">{`${start}s ➜ ${end}s`}</div>
      <Slider label="Bắt đầu" value={start} min={slo} max={shi} step={0.1} shown={start + 's'} onChange={(v) => onUpdate(withStart(element, d, v))} />
      <Slider label="Kết thúc" value={end} min={elo} max={ehi} step={0.1} shown={end + 's'} onChange={(v) => onUpdate(withEnd(element, d, v))} />
      <Chips>
        <Chip onClick={() => onUpdate({ start_sec: 0, end_sec: d })}>{`Cả cảnh (${d}s)`}</Chip>
        <Chip onClick={() => onUpdate({ start_sec: 0, end_sec: half })}>{`Nửa đầu (0 - ${half}s)`}</Chip>
        <Chip onClick={() => onUpdate({ start_sec: half, end_sec: d })}>{`Nửa sau (${half} - ${d}s)`}</Chip>
      </Chips>
    </Section>
  );
}

function Actions({ onDelete, onDuplicate, onReorder }: Pick<ElementPanelProps, 'onDelete' | 'onDuplicate' | 'onReorder'>) {
  return (
    <div className="grid grid-cols-3 gap-2">
      <Chip onClick={onDuplicate}>Nhân Bản</Chip>
      <Chip onClick={() => onReorder('up')}>Lên Lớp</Chip>
      <Chip onClick={onDelete}>Xoá Bỏ</Chip>
    </div>
  );
}

function Transform({ element, onUpdate, text }: { element: StudioElement; onUpdate: (p: ElementPatch) => void; text: boolean }) {
  const spots: ReadonlyArray<readonly [string, number, number]> = [
    ['↖ Trái Trên', 15, text ? 15 : 12], ['↗ Phải Trên', 85, text ? 15 : 12], ['🎯 Giữa', 50, 50], ['↙ Trái Dưới', 15, text ? 85 : 88], ['↘ Phải Dưới', 85, text ? 85 : 88],
  ];
  const rx = element.rotationX ?? 0;
  const ry = element.rotationY ?? 0;
  const ex = element.extrude3D ?? 0;
  const rot = element.rotation ?? 0;
  return (
    <Section title="📐 Vị trí & Biến đổi">
      <Chips>
        {spots.map(([l, x, y]) => <Chip key={l} onClick={() => onUpdate({ x, y })}>{l}</Chip>)}
      </Chips>
      <Slider label="X" value={element.x ?? 50} min={2} max={98} onChange={(x) => onUpdate({ x })} />
      <Slider label="Y" value={element.y ?? 50} min={2} max={98} onChange={(y) => onUpdate({ y })} />
      <Slider label="Tỉ lệ" value={Math.round((element.scale ?? 1) * 100)} min={20} max={300} step={5} shown={pct(element.scale ?? 1)} onChange={(v) => onUpdate({ scale: v / 100 })} />
      <Slider label="Xoay" value={rot} min={-180} max={180} shown={rot + '°'} onChange={(rotation) => onUpdate({ rotation })} />
      <Chips>
        {[['0° Chuẩn', 0], ['+90°', 90], ['180°', 180], ['-90°', -90]].map(([l, v]) => <Chip key={l} onClick={() => onUpdate({ rotation: v as number })}>{l}</Chip>)}
      </Chips>
      <Chips>
        {PRESETS_3D.map(([l, a, b, c]) => <Chip key={l} active={rx === a && ry === b && ex === c} onClick={() => onUpdate({ rotationX: a, rotationY: b, extrude3D: c })}>{l}</Chip>)}
      </Chips>
      <Slider label="Xoay X (3D)" value={rx} min={-80} max={80} onChange={(rotationX) => onUpdate({ rotationX })} />
      <Slider label="Xoay Y (3D)" value={ry} min={-80} max={80} onChange={(rotationY) => onUpdate({ rotationY })} />
      <Slider label="Độ dày khối" value={ex} min={0} max={text ? 30 : 25} shown={ex + 'px'} onChange={(extrude3D) => onUpdate({ extrude3D })} />
      {(rx !== 0 || ry !== 0 || ex !== 0) && <Chip onClick={() => onUpdate({ rotationX: 0, rotationY: 0, extrude3D: 0 })}>Đặt lại 3D</Chip>}
    </Section>
  );
}

function GradientCard({ element, onUpdate }: { element: StudioElement; onUpdate: (p: ElementPatch) => void }) {
  const s = element.style ?? {};
  const colours: ReadonlyArray<readonly [string, string]> = [
    ['Dark Slate', '#0F172A'], ['Breaking Red', '#991B1B'], ['Navy Blue', '#1E3A8A'], ['Deep Purple', '#581C87'], ['Emerald', '#065F46'], ['Crimson', '#831843'], ['Gold Amber', '#713F12'], ['Solid Black', '#000000'],
  ];
  const setColour = (c: string) => onUpdate({ style: { ...s, gradientColor: c, backgroundColor: c } });
  const height = s.gradientHeightPercent ?? 35;
  const stop = s.gradientStopPercent ?? 30;
  const opacity = element.opacity ?? s.gradientOpacity ?? 0.9;
  return (
    <Section title="Khung Gradient 1/3 (News Overlay)">
      <Chips>
        {colours.map(([n, c]) => <Chip key={n} active={(s.gradientColor ?? '').toUpperCase() === c} onClick={() => setColour(c)}>{n}</Chip>)}
      </Chips>
      <ColorField label="Màu gradient" value={s.gradientColor} defaultValue="#0F172A" onChange={setColour} />
      <Slider label="Chiều cao" value={height} min={10} max={85} shown={height + '%'} onChange={(v) => onUpdate(gradientHeightPatch(element, v))} />
      <Chips>{[20, 30, 35, 50, 70].map((v) => <Chip key={v} active={height === v} onClick={() => onUpdate(gradientHeightPatch(element, v))}>{v}%</Chip>)}</Chips>
      <Slider label="Điểm đặc" value={stop} min={0} max={85} step={5} shown={stop + '%'} onChange={(v) => onUpdate({ style: { ...s, gradientStopPercent: v } })} />
      <Chips>
        {[['0% (Mờ đều)', 0], ['25% (Chuẩn)', 25], ['50% (Đậm)', 50], ['75% (Rất đậm)', 75]].map(([l, v]) => (
          <Chip key={l} active={stop === v} onClick={() => onUpdate({ style: { ...s, gradientStopPercent: v as number } })}>{l}</Chip>
        ))}
      </Chips>
      <Slider label="Độ mờ" value={Math.round(opacity * 100)} min={10} max={100} shown={pct(opacity)} onChange={(v) => onUpdate({ opacity: v / 100 })} />
      <Chips>{[25, 50, 75, 100].map((v) => <Chip key={v} onClick={() => onUpdate({ opacity: v / 100 })}>{v}%</Chip>)}</Chips>
      <Slider label="X" value={element.x ?? 50} min={0} max={100} onChange={(x) => onUpdate({ x })} />
      <Slider label="Y" value={element.y ?? 85} min={10} max={100} onChange={(y) => onUpdate({ y })} />
    </Section>
  );
}

function Picture({ element, onUpdate }: { element: StudioElement; onUpdate: (p: ElementPatch) => void }) {
  const s = element.style ?? {};
  const width = element.width ?? 25;
  const scale = element.scale ?? 1;
  const opacity = element.opacity ?? 1;
  const blend = s.mixBlendMode ?? 'normal';
  return (
    <>
      <Section title={element.type === 'brand_icon' ? 'Logo / Brand Watermark' : 'Hình Ảnh Lớp Phủ'}>
        <img src={String(element.content ?? '')} alt="" className="mx-auto max-h-24 rounded" />
        <Slider label="Chiều rộng" value={width} min={5} max={95} shown={width + '%'} onChange={(v) => onUpdate({ width: v })} />
        <Chips>
          {[['15% (Logo)', 15], ['25% (Vừa)', 25], ['40% (Ảnh)', 40], ['60% (Lớn)', 60], ['85% (Full)', 85]].map(([l, v]) => (
            <Chip key={l} active={width === v} onClick={() => onUpdate({ width: v as number })}>{l}</Chip>
          ))}
        </Chips>
        <div className="flex items-end gap-1">
          <Chip onClick={() => onUpdate({ scale: round1(clamp(scale - 0.1, 0.2, 3.5)) })}>-</Chip>
          <div className="flex-1"><Slider label="Tỉ lệ ảnh" value={Math.round(scale * 100)} min={20} max={300} step={5} shown={pct(scale)} onChange={(v) => onUpdate({ scale: v / 100 })} /></div>
          <Chip onClick={() => onUpdate({ scale: round1(clamp(scale + 0.1, 0.2, 3.5)) })}>+</Chip>
        </div>
        <Chips>{[50, 75, 100, 125, 150].map((v) => <Chip key={v} onClick={() => onUpdate({ scale: v / 100 })}>{v}%</Chip>)}</Chips>
        <Slider label="Độ mờ" value={Math.round(opacity * 100)} min={10} max={100} shown={pct(opacity)} onChange={(v) => onUpdate({ opacity: v / 100 })} />
        <Chips>
          {PICTURE_BLEND_MODES.map((m) => <Chip key={m} active={blend === m} onClick={() => onUpdate({ style: { ...s, mixBlendMode: m, blendMode: m } })}>{m}</Chip>)}
        </Chips>
      </Section>
      <Transform element={element} onUpdate={onUpdate} text={false} />
    </>
  );
}

function fontName(family: string | undefined): string {
  if (!family) return 'Mặc định';
  return FontCatalog.find((f) => f.fontFamily === family)?.name ?? family;
}

function TextControls({ element, onUpdate }: { element: StudioElement; onUpdate: (p: ElementPatch) => void }) {
  const s: ElementStyle = element.style ?? {};
  const setStyle = (patch: ElementStyle) => onUpdate({ style: { ...s, ...patch } });
  const bold = s.fontWeight === 'bold' || s.fontWeight === 700 || s.fontWeight === '800';
  const size = s.fontSize ?? 28;
  const mode = textColourMode(element);
  const g = s.gradient ?? {};
  const colours = g.colors ?? [];
  const dir = g.direction ?? 'to right';
  const setGradient = (patch: Partial<NonNullable<ElementStyle['gradient']>>) => setStyle({ gradient: { enabled: true, colors: colours, direction: dir, ...g, ...patch } });
  const setColourAt = (i: number, c: string) => {
    const next = [...colours];
    next[i] = c;
    setGradient({ colors: next });
  };
  const opacity = elementOpacity(element);
  const blend = s.mixBlendMode ?? s.blendMode ?? 'normal';
  const glassOpacity = s.seeThroughOpacity ?? element.opacity ?? 0.9;
  const rim = element.stroke_width ?? 0;
  const chooseFont = async (family: string) => {
    await ensureCaptionFonts(['16px ' + family]);
    setStyle({ fontFamily: family });
  };
  const modes: ReadonlyArray<readonly [TextColourMode, string]> = [['multi', 'Đa Màu'], ['solid', 'Màu Đơn'], ['gradient', 'Gradient'], ['mirror', 'Kính Gương']];
  return (
    <>
      <Section title="✍️ Nội dung">
        <textarea aria-label="Nội dung" placeholder="Nhập nội dung chữ..." className="h-16 w-full rounded border border-white/15 bg-black/30 p-2 text-sm text-white"
          value={String(element.content ?? '')} onChange={(e) => onUpdate({ content: e.target.value })} />
        <Chips>
          <Chip active={bold} onClick={() => setStyle({ fontWeight: bold ? 'normal' : 'bold' })}>B</Chip>
          <Chip active={s.fontStyle === 'italic'} onClick={() => setStyle({ fontStyle: s.fontStyle === 'italic' ? 'normal' : 'italic' })}>I</Chip>
          <Chip active={s.textDecoration === 'underline'} onClick={() => setStyle({ textDecoration: s.textDecoration === 'underline' ? 'none' : 'underline' })}>U</Chip>
          {(['left', 'center', 'right'] as const).map((a) => <Chip key={a} active={(s.textAlign ?? 'center') === a} onClick={() => setStyle({ textAlign: a })}>{a === 'left' ? '⇤' : a === 'center' ? '≡' : '⇥'}</Chip>)}
          {[['Aa', 'none'], ['AA', 'uppercase'], ['aa', 'lowercase'], ['Ab', 'capitalize']].map(([l, v]) => <Chip key={v} active={(s.textTransform ?? 'none') === v} onClick={() => setStyle({ textTransform: v })}>{l}</Chip>)}
        </Chips>
      </Section>
      <Section title="🔤 Phông chữ">
        <div className="flex items-end gap-1">
          <Chip onClick={() => setStyle({ fontSize: clamp(size - 2, 10, 96) })}>A-</Chip>
          <div className="flex-1"><Slider label="Cỡ chữ" value={size} min={10} max={96} shown={size + 'px'} onChange={(v) => setStyle({ fontSize: v })} /></div>
          <Chip onClick={() => setStyle({ fontSize: clamp(size + 2, 10, 96) })}>A+</Chip>
        </div>
        <Chips>{[10, 14, 18, 24, 32, 48, 64].map((v) => <Chip key={v} active={size === v} onClick={() => setStyle({ fontSize: v })}>{v}</Chip>)}</Chips>
        <label className="block text-xs text-slate-300">
          <span>{fontName(s.fontFamily ?? '"Montserrat", sans-serif')}</span>
          <select aria-label="Phông chữ" className="mt-1 w-full rounded border border-white/15 bg-slate-900 p-1 text-xs text-white" value={s.fontFamily ?? '"Montserrat", sans-serif'} onChange={(e) => void chooseFont(e.target.value)}>
            {FontCatalog.map((f) => <option key={f.id} value={f.fontFamily}>{f.name}</option>)}
          </select>
        </label>
      </Section>
      <Section title="🎨 Màu chữ">
        <Chips>{modes.map(([m, l]) => <Chip key={m} active={mode === m} onClick={() => onUpdate(colourModePatch(element, m))}>{l}</Chip>)}</Chips>
        {mode === 'solid' && <ColorField label="Màu chữ" value={s.color} onChange={(c) => setStyle({ color: c })} />}
        {(mode === 'multi' || mode === 'gradient') && (
          <>
            <div className="h-6 rounded" style={{ background: `linear-gradient(${dir}, ${colours.join(', ')})` }} />
            {mode === 'multi'
              ? <Chips>{MULTI_COLOUR_GRADIENTS.map((p) => <Chip key={p.name} onClick={() => setGradient({ colors: p.colors.slice(0, 3), direction: p.direction })}>{p.name}</Chip>)}</Chips>
              : <Chips>{TWO_COLOUR_GRADIENTS.map(([n, a, b, d]) => <Chip key={n} onClick={() => setGradient({ colors: [a, b], direction: d })}>{n}</Chip>)}</Chips>}
            {(mode === 'multi' ? ['Màu 1 (Đầu):', 'Màu 2 (Giữa):', 'Màu 3 (Cuối):'] : ['Màu 1:', 'Màu 2:']).map((l, i) => (
              <ColorField key={l} label={l} value={colours[i]} swatches={ACCENT_SWATCHES} onChange={(c) => setColourAt(i, c)} />
            ))}
            <Chips>{GRADIENT_DIRECTIONS.map(([l, d]) => <Chip key={d} active={dir === d} onClick={() => setGradient({ direction: d })}>{l}</Chip>)}</Chips>
          </>
        )}
        {mode === 'mirror' && (
          <>
            <Chips>{GLASS_TINTS.map((tint) => <Chip key={tint.name} title={tint.description} onClick={() => onUpdate(glassPresetPatch(element, tint))}>{tint.name}</Chip>)}</Chips>
            <Chips>
              <Chip active={!g.enabled} onClick={() => setStyle({ gradient: { enabled: false, colors: [s.color ?? '#FFFFFF', s.color ?? '#FFFFFF'], direction: dir } })}>Một màu</Chip>
              <Chip active={!!g.enabled} onClick={() => setStyle({ gradient: { enabled: true, colors: colours.length === 2 ? colours : ['#D946EF', '#8B5CF6'], direction: dir } })}>Hai màu</Chip>
            </Chips>
            {g.enabled
              ? ['Màu 1:', 'Màu 2:'].map((l, i) => <ColorField key={l} label={l} value={colours[i]} swatches={ACCENT_SWATCHES} onChange={(c) => setColourAt(i, c)} />)
              : <ColorField label="Màu kính" value={s.color} onChange={(c) => setStyle({ color: c, gradient: { enabled: false, colors: [c, c], direction: dir } })} />}
            <Slider label="Độ trong kính" value={glassOpacity} min={0.1} max={1} step={0.05} shown={pct(glassOpacity)}
              onChange={(v) => onUpdate({ opacity: v, style: { ...s, seeThroughOpacity: v, opacity: v } })} />
            <Slider label="Viền kính" value={rim} min={0} max={6} step={0.5} shown={rim + 'px'}
              onChange={(v) => onUpdate({ stroke_width: v, style: { ...s, borderWidth: v, strokeWidth: v } })} />
          </>
        )}
      </Section>
      <Section title="🌓 Hoà trộn">
        <Chips>{TEXT_BLEND_MODES.map(([m]) => <Chip key={m} active={blend === m} onClick={() => onUpdate(textBlendPatch(element, m))}>{m}</Chip>)}</Chips>
        <select aria-label="Chế độ hoà trộn" className="w-full rounded border border-white/15 bg-slate-900 p-1 text-xs text-white" value={blend} onChange={(e) => onUpdate(textBlendPatch(element, e.target.value))}>
          {TEXT_BLEND_MODES.map(([m]) => <option key={m} value={m}>{m}</option>)}
        </select>
        <Slider label="Độ mờ hoà trộn" value={opacity} min={0.1} max={1} step={0.02} shown={pct(opacity)} onChange={(v) => onUpdate({ opacity: v, style: { ...s, opacity: v } })} />
        <Chips>{[100, 90, 85, 75, 50].map((v) => <Chip key={v} onClick={() => onUpdate({ opacity: v / 100, style: { ...s, opacity: v / 100 } })}>{v}%</Chip>)}</Chips>
      </Section>
      <Section title="Nền Chữ / Khung Badge">
        <Chips>{TEXT_PLATES.map(([l, c]) => <Chip key={l} active={s.backgroundColor === c} onClick={() => onUpdate(platePatch(element, c, true))}>{l}</Chip>)}</Chips>
        <ColorField label="Màu nền" value={s.backgroundColor} defaultValue="#0F172A" allowTransparent onChange={(c) => onUpdate(platePatch(element, c, false))} />
        <Chip onClick={() => onUpdate(platePatch(element, 'transparent', false))}>Xóa nền</Chip>
      </Section>
      <Section title="Độ mờ">
        <Slider label="Độ mờ chữ" value={Math.round((element.opacity ?? 1) * 100)} min={5} max={100} shown={pct(element.opacity ?? 1)} onChange={(v) => onUpdate({ opacity: v / 100 })} />
        <Chips>{[25, 50, 75, 100].map((v) => <Chip key={v} onClick={() => onUpdate({ opacity: v / 100 })}>{v}%</Chip>)}</Chips>
      </Section>
      <Transform element={element} onUpdate={onUpdate} text />
    </>
  );
}

export function ElementPanel(props: ElementPanelProps) {
  const { element, onUpdate } = props;
  const picture = isPictureElement(element);
  const card = element.type === 'gradient_box';
  return (
    <div className="space-y-3" data-testid="element-panel" data-element={element.id}>
      {card ? <GradientCard element={element} onUpdate={onUpdate} /> : picture ? <Picture element={element} onUpdate={onUpdate} /> : <TextControls element={element} onUpdate={onUpdate} />}
      <DisplayTime element={element} sceneDuration={props.sceneDuration} onUpdate={onUpdate} />
      {!card && (
        <Section title="🎬 Hiệu ứng chuyển động">
          <AnimationPanel element={element} onUpdate={onUpdate} isText={!picture} />
        </Section>
      )}
      <Actions onDelete={props.onDelete} onDuplicate={props.onDuplicate} onReorder={props.onReorder} />
    </div>
  );
}
