'use client';
// Style of one subtitle track: preset, size, position, font, colour mode and
// the accented words of the active scene.
import { CaptionPresetCatalog, FontCatalog } from '@/captions/catalog';
import { WALK_TALK_GRADIENTS } from '@/captions/walk-talk';
import { ensureCaptionFonts } from '@/captions/fonts';
import { ColorField } from './ColorField';
import { ACCENT_SWATCHES, GLASS_TINTS, GRADIENT_DIRECTIONS, TWO_COLOUR_GRADIENTS, glassGradient } from './colour-rules';
import { Chip, Chips, Section, Slider, pct } from './controls';
import { accentRows, clamp, languageBadge, presetWidth, readGradient, subtitleColourMode, subtitleVertical } from './rules';
import type { StudioScene, SubtitleTrack } from './types';

/** One track's style settings, held by the editor. */
export interface SubtitleSettings {
  preset: string;
  fontSize: number;
  width?: number;
  posY: number | string;
  posX: number;
  fontFamily: string;
  fontWeight: string;
  fontStyle: string;
  textDecoration: string;
  textAlign: 'left' | 'center' | 'right';
  textTransform: string;
  textColor: string;
  highlightColor: string;
  glass: boolean;
  glassBlur: number;
  glassOpacity: number;
  blendMode: string;
  opacity: number;
}

export const DEFAULT_SUBTITLES: Record<SubtitleTrack, SubtitleSettings> = {
  original: { preset: 'karaoke_glow', fontSize: 28, width: 90, posY: 82, posX: 50, fontFamily: '"Montserrat", sans-serif', fontWeight: 'bold', fontStyle: 'normal', textDecoration: 'none', textAlign: 'center', textTransform: 'none', textColor: '#FFFFFF', highlightColor: '#FACC15', glass: false, glassBlur: 12, glassOpacity: 0.75, blendMode: 'normal', opacity: 1 },
  translated: { preset: 'block_white_on_black', fontSize: 20, width: 90, posY: 88, posX: 50, fontFamily: '"Be Vietnam Pro", sans-serif', fontWeight: 'bold', fontStyle: 'normal', textDecoration: 'none', textAlign: 'center', textTransform: 'none', textColor: '#FFFFFF', highlightColor: '#FACC15', glass: false, glassBlur: 12, glassOpacity: 0.75, blendMode: 'normal', opacity: 1 },
};

export interface SubtitlePanelProps {
  track: SubtitleTrack;
  settings: SubtitleSettings;
  onChange: (track: SubtitleTrack, patch: Partial<SubtitleSettings>) => void;
  onSelectTrack: (track: SubtitleTrack) => void;
  originalLanguage: string;
  targetLanguage: string;
  hasTranslatedTrack: boolean;
  captionSegments?: Record<string, unknown>[];
  scenes: StudioScene[];
  activeSceneId?: unknown;
  onSegmentHighlight?: (segmentId: string, value: { highlightColor: string }) => void;
}

const COLOUR_RE = /^(#[0-9a-f]{3,8}|rgba?\(.*\))$/i;

export function SubtitlePanel(p: SubtitlePanelProps) {
  const s = p.settings;
  const tr = p.track === 'translated';
  const set = (patch: Partial<SubtitleSettings>) => p.onChange(p.track, patch);
  const posY = subtitleVertical(s.posY, tr);
  const width = s.width ?? 90;
  const mode = subtitleColourMode(s.highlightColor, s.blendMode, s.glass);
  const grad = readGradient(s.highlightColor);
  const writeGradient = (colors: [string, string], direction: string) => set({ highlightColor: `linear-gradient(${direction}, ${colors[0]}, ${colors[1]})` });
  const bold = s.fontWeight === 'bold';
  const rows = accentRows(p.captionSegments, p.scenes, p.activeSceneId);
  const badge = (track: SubtitleTrack) => languageBadge(track === 'original' ? p.originalLanguage : p.targetLanguage, track === 'translated');
  return (
    <div className="space-y-3" data-testid="subtitle-panel">
      <div className="grid grid-cols-2 gap-2">
        {(['original', 'translated'] as SubtitleTrack[]).map((t) => {
          const b = badge(t);
          return (
            <Chip key={t} active={p.track === t} disabled={t === 'translated' && !p.hasTranslatedTrack} onClick={() => p.onSelectTrack(t)}>
              {`${t === 'original' ? 'Sub 1' : 'Sub 2'} ${b.flag} ${b.name}`}
            </Chip>
          );
        })}
      </div>
      <Section title="Mẫu phụ đề" right={<span className="text-[10px] text-slate-400">{CaptionPresetCatalog.length} mẫu</span>}>
        <div className="grid max-h-48 grid-cols-2 gap-1 overflow-y-auto">
          {CaptionPresetCatalog.map((c) => (
            <button key={c.id} type="button" aria-pressed={s.preset === c.id} title={c.description}
              className={`rounded-lg border p-1.5 text-left text-[11px] ${s.preset === c.id ? 'border-orange-400 bg-orange-500/15' : 'border-white/10 bg-white/5'}`}
              onClick={() => {
                const w = presetWidth(c.id, s.width);
                set(w === undefined ? { preset: c.id } : { preset: c.id, width: w });
              }}>
              {c.icon} {c.label}
            </button>
          ))}
        </div>
      </Section>
      <Section title="Cỡ chữ & vị trí">
        <div className="flex items-end gap-1">
          <Chip onClick={() => set({ fontSize: clamp(s.fontSize - 2, 10, 64) })}>A-</Chip>
          <div className="flex-1"><Slider label="Cỡ chữ phụ đề" value={s.fontSize} min={10} max={64} shown={s.fontSize + 'px'} onChange={(v) => set({ fontSize: v })} /></div>
          <Chip onClick={() => set({ fontSize: clamp(s.fontSize + 2, 10, 64) })}>A+</Chip>
        </div>
        <Chips>{[10, 14, 18, 22, 28, 36, 48].map((v) => <Chip key={v} active={s.fontSize === v} onClick={() => set({ fontSize: v })}>{v}</Chip>)}</Chips>
        <Slider label="Vị trí dọc" value={posY} min={5} max={95} shown={posY + '%'} onChange={(v) => set({ posY: v })} />
        <Chips>
          {([['Dưới', tr ? 88 : 82], ['Giữa (50%)', 50], ['Trên', tr ? 20 : 12]] as const).map(([l, v]) => <Chip key={l} active={Math.abs(posY - v) <= 3} onClick={() => set({ posY: v })}>{l}</Chip>)}
        </Chips>
        <Slider label="Vị trí ngang" value={clamp(s.posX, 5, 95)} min={5} max={95} shown={s.posX + '%'} onChange={(v) => set({ posX: v })} />
        <Chips>{([['Trái (20%)', 20], ['Giữa (50%)', 50], ['Phải (80%)', 80]] as const).map(([l, v]) => <Chip key={l} active={s.posX === v} onClick={() => set({ posX: v })}>{l}</Chip>)}</Chips>
        <Slider label="Độ rộng" value={clamp(width, 20, 98)} min={20} max={98} shown={width + '%'} onChange={(v) => set({ width: v })} />
        <Chips>
          {([['20%', 20], ['40% (Lyric)', 40], ['60%', 60], ['88% (Chuẩn)', 88], ['96%', 96]] as const).map(([l, v]) => <Chip key={l} active={Math.abs(width - v) <= 2} onClick={() => set({ width: v })}>{l}</Chip>)}
        </Chips>
        <Chips>
          <Chip active={bold} onClick={() => set({ fontWeight: bold ? 'normal' : 'bold' })}>B</Chip>
          <Chip active={s.fontStyle === 'italic'} onClick={() => set({ fontStyle: s.fontStyle === 'italic' ? 'normal' : 'italic' })}>I</Chip>
          <Chip active={s.textDecoration === 'underline'} onClick={() => set({ textDecoration: s.textDecoration === 'underline' ? 'none' : 'underline' })}>U</Chip>
          {(['left', 'center', 'right'] as const).map((a) => <Chip key={a} active={s.textAlign === a} onClick={() => set({ textAlign: a })}>{a === 'left' ? '⇤' : a === 'center' ? '≡' : '⇥'}</Chip>)}
          {[['Aa', 'none'], ['AA', 'uppercase'], ['aa', 'lowercase'], ['Ab', 'capitalize']].map(([l, v]) => <Chip key={v} active={s.textTransform === v} onClick={() => set({ textTransform: v })}>{l}</Chip>)}
        </Chips>
        <select aria-label="Phông chữ phụ đề" className="w-full rounded border border-white/15 bg-slate-900 p-1 text-xs text-white" value={s.fontFamily}
          onChange={(e) => { const f = e.target.value; void ensureCaptionFonts(['16px ' + f]).then(() => set({ fontFamily: f })); }}>
          {FontCatalog.map((f) => <option key={f.id} value={f.fontFamily}>{f.name}</option>)}
        </select>
      </Section>
      <Section title="🎨 Màu phụ đề">
        <Chips>
          <Chip active={mode === 'dynamic'} onClick={() => set({ glass: false, blendMode: 'mirror-glass', opacity: 1, highlightColor: 'dynamic' })}>Đa Màu</Chip>
          <Chip active={mode === 'solid'} onClick={() => set({ glass: false, blendMode: 'normal', opacity: 1, highlightColor: /^(dynamic|auto)$/i.test(s.highlightColor) || s.highlightColor.includes('gradient') ? '#FACC15' : s.highlightColor })}>Màu Đơn</Chip>
          <Chip active={mode === 'gradient'} onClick={() => set({ glass: false, blendMode: 'normal', opacity: 1, highlightColor: s.highlightColor.includes('gradient') ? s.highlightColor : 'linear-gradient(135deg, #FF512F, #DD2476)' })}>Gradient</Chip>
          <Chip active={mode === 'mirror-glass'} onClick={() => set({ glass: false, blendMode: 'mirror-glass', highlightColor: 'mirror-glass' })}>Kính Gương</Chip>
        </Chips>
        <ColorField label="Màu chữ chính" value={s.textColor} onChange={(c) => set({ textColor: c })} />
        <ColorField label="Màu karaoke" value={COLOUR_RE.test(s.highlightColor) ? s.highlightColor : '#FFE600'} onChange={(c) => set({ highlightColor: c })} />
        {mode === 'dynamic' && <div className="flex gap-1">{GLASS_TINTS.map((t) => <span key={t.name} title={t.name} className="h-4 w-4 rounded-full" style={{ background: glassGradient(t) }} />)}</div>}
        {mode === 'solid' && <ColorField label="Màu nhấn" value={COLOUR_RE.test(s.highlightColor) ? s.highlightColor : '#FACC15'} defaultValue="#FACC15" swatches={ACCENT_SWATCHES} onChange={(c) => set({ highlightColor: c })} />}
        {mode === 'gradient' && (
          <>
            <div className="h-6 rounded" style={{ background: s.highlightColor }} />
            <Chips>{TWO_COLOUR_GRADIENTS.map(([n, a, b, d]) => <Chip key={n} onClick={() => writeGradient([a, b], d)}>{n}</Chip>)}</Chips>
            <ColorField label="Màu 1:" value={grad.colors[0]} swatches={ACCENT_SWATCHES} onChange={(c) => writeGradient([c, grad.colors[1]], grad.direction)} />
            <ColorField label="Màu 2:" value={grad.colors[1]} swatches={ACCENT_SWATCHES} onChange={(c) => writeGradient([grad.colors[0], c], grad.direction)} />
            <Chips>{GRADIENT_DIRECTIONS.map(([l, d]) => <Chip key={d} active={grad.direction === d} onClick={() => writeGradient(grad.colors, d)}>{l}</Chip>)}</Chips>
          </>
        )}
        {mode === 'mirror-glass' && (
          <>
            <Chips>{GLASS_TINTS.map((t) => <Chip key={t.name} onClick={() => set({ highlightColor: glassGradient(t), blendMode: 'mirror-glass' })}>{t.name}</Chip>)}</Chips>
            <ColorField label="Màu kính" value={COLOUR_RE.test(s.highlightColor) ? s.highlightColor : '#FFFFFF'} onChange={(c) => set({ highlightColor: c, blendMode: 'mirror-glass' })} />
            <Slider label="Độ trong kính" value={s.opacity} min={0.1} max={1} step={0.05} shown={pct(s.opacity)} onChange={(v) => set({ opacity: v })} />
            <Chips>{[100, 85, 75, 55, 35].map((v) => <Chip key={v} onClick={() => set({ opacity: v / 100 })}>{v}%</Chip>)}</Chips>
          </>
        )}
      </Section>
      <Section title="Từ nhấn (BOLD)">
        {rows.length === 0 ? (
          <p className="text-[11px] text-slate-400">Tất cả từ nhấn sẽ xoay vòng qua 8 sắc kính.</p>
        ) : (
          <ul className="space-y-2" data-testid="accent-rows">
            {rows.map((r, i) => (
              <li key={r.segmentId + ':' + i} className="rounded border border-white/10 p-1.5 text-[11px] text-slate-300">
                <div>{`${r.start.toFixed(1)}s–${r.end.toFixed(1)}s · `}<b className="text-white">{r.accent}</b>{r.current ? ` · ${r.current}` : ''}</div>
                <div className="mt-1 flex flex-wrap gap-1">
                  <Chip onClick={() => p.onSegmentHighlight?.(r.segmentId, { highlightColor: 'auto' })}>✨ Auto</Chip>
                  {[...WALK_TALK_GRADIENTS, '#FFFFFF', '#FACC15', '#00F2FE', '#FF0844', '#4ADE80', '#A855F7'].map((c) => (
                    <button key={c} type="button" aria-label={c} className="h-4 w-4 rounded-full border border-white/20" style={{ background: c }}
                      onClick={() => p.onSegmentHighlight?.(r.segmentId, { highlightColor: c })} />
                  ))}
                </div>
              </li>
            ))}
          </ul>
        )}
      </Section>
    </div>
  );
}
