'use client';
// What one overlay element shows inside its box on the editing canvas.
import type { OverlayElement } from '@/project/types';
import { MirrorGlassText } from '@/scene-runtime/MirrorGlassText';
import { elementTextStyle } from './element-style';
import { canvasTextProps, gradientBoxLook, ownOpacity, textRenderer, typewriterText, vocabCardLines } from './element-look';

type Json = Record<string, unknown>;
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);

export const isPictureElement = (e: OverlayElement) => {
  const c = typeof e.content === 'string' ? e.content : '';
  return e.type === 'image' || e.type === 'brand_icon' || (e.type === 'sticker' && /^(http|data:|blob:|\/)/.test(c));
};

export function CanvasElementContent({ el, visibleRatio, selected }: { el: OverlayElement; visibleRatio: number; selected: boolean }) {
  const s = rec(el.style);
  const content = typeof el.content === 'string' ? el.content : '';
  if (isPictureElement(el)) return <img src={content} alt="" className="pointer-events-none block w-full" style={{ objectFit: 'contain' }} draggable={false} />;
  if (el.type === 'gradient_box') {
    const g = gradientBoxLook(el);
    return (
      <div data-testid="gradient-fill" style={{ height: g.heightPx, minWidth: 280, width: '100%', background: g.background, opacity: g.opacity }}>
        {selected && <span className="absolute left-1 top-1 whitespace-nowrap rounded bg-black/70 px-1 text-[10px] text-white">{g.label}</span>}
      </div>
    );
  }
  if (el.type === 'vocab_card') {
    const v = vocabCardLines(el);
    return (
      <div
        data-testid="vocab-card"
        style={{ background: 'rgba(255, 255, 255, 0.95)', borderRadius: 16, padding: '12px 18px', color: '#0F172A', minWidth: 220, fontFamily: '"Be Vietnam Pro", sans-serif', textAlign: 'left' }}
      >
        <div style={{ fontWeight: 800, fontSize: 15, marginBottom: 4 }}>{v.title}</div>
        {v.rows.map((r, i) => (
          <div key={i} style={{ fontSize: 13, lineHeight: 1.4 }}>{r}</div>
        ))}
      </div>
    );
  }
  if (el.type === 'sticker') return <span style={{ fontSize: num(s.fontSize) ?? 36, lineHeight: 1, display: 'block', textAlign: 'center' }}>{content}</span>;
  const text = typewriterText(content, visibleRatio);
  const renderer = textRenderer(el);
  if (renderer !== 'block') {
    const t = canvasTextProps(el);
    const glass = (
      <MirrorGlassText
        content={text}
        fontFamily={typeof s.fontFamily === 'string' ? s.fontFamily : '"Montserrat", sans-serif'}
        fontSize={num(s.fontSize) ?? 24}
        fontWeight={(s.fontWeight as string | number | undefined) ?? 'bold'}
        fontStyle={typeof s.fontStyle === 'string' ? s.fontStyle : 'normal'}
        textAlign={(s.textAlign as 'left' | 'center' | 'right' | undefined) ?? 'center'}
        color={t.color}
        gradientColors={t.gradientColors}
        gradientDirection={t.gradientDirection}
        blendMode={t.blendMode}
        opacity={ownOpacity(el)}
        strokeWidth={t.strokeWidth}
        strokeColor={t.strokeColor}
        mirrorGlass={renderer === 'mirror'}
      />
    );
    return t.area ? (
      <div data-text-renderer="blend" style={{ minWidth: t.area.width, minHeight: t.area.height, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>{glass}</div>
    ) : (
      <div data-text-renderer="mirror">{glass}</div>
    );
  }
  return <div style={elementTextStyle(el)}>{content ? text : 'Nhập chữ...'}</div>;
}
