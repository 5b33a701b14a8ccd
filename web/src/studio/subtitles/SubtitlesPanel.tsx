'use client';
// "Auto-Captions": show, create, edit, style, import and export the caption
// tracks. The studio owns the tracks; the panel reports changes through its
// callbacks.
import { useEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { CaptionPresetCatalog } from '@/captions/catalog';
import { extractAudioFromVideo } from '@/desktop/audio-extractor';
import { SaveDisk } from '@/export/save-disk';
import type { CaptionSegment } from '@/project/types';
import { audioVocalFilter } from '@/studio/audio-panel/vocal-filter';
import type { ScriptTurn } from '@/studio/audio-panel/caption-timing';
import { parseSrtToSegments } from '@/transcription/segments';
import { checkWhisperModels, downloadWhisperModel, getWhisperModelPreference, setWhisperModelPreference, WHISPER_LANGUAGES, WHISPER_MODELS, type WhisperModelType } from '@/transcription/whisper-local';
import { languageFlag } from '@/studio/timeline/languageFlag';
import { captionAtPlayhead, insertByStart, rowsFrom, rowsToSegments, type EditRow } from './caption-rows';
import { captionAudio, defaultTargetLanguage, initialAudioSource, scriptSegments, sloganSegment, spokenLanguage, type CaptionAudioInputs, type CaptionAudioSource } from './caption-source';
import { buildSrt, buildTranscript, replaceInSpan, segmentsInSpan, type SubtitleTrackMode } from './srt';

export type { SubtitleTrackMode } from './srt';
import { SubtitleTranslationModal } from './SubtitleTranslationModal';

type Tab = 'view' | 'create' | 'edit' | 'type' | 'tools';

/** What the studio is asked to recognise. */
export interface CaptionRequest {
  audioUrl: string;
  language: string;
  /** The model the user picked here; without one the recogniser takes the best on disk. */
  modelType?: WhisperModelType;
  lyrics: boolean;
  source: CaptionAudioSource;
}

export interface SubtitlesPanelProps {
  originalSegments: CaptionSegment[];
  translatedSegments: CaptionSegment[];
  onChangeSegments: (original: CaptionSegment[]) => void;
  /** Applies a track pair in a mode (the translated track with its original). */
  onApplyTracks: (original: CaptionSegment[], translated: CaptionSegment[], mode: SubtitleTrackMode) => void;
  subtitleMode: string;
  onSubtitleModeChange: (mode: SubtitleTrackMode) => void;
  showSubs: boolean;
  onShowSubsChange: (v: boolean) => void;
  origPosY: number;
  transPosY: number;
  onOrigPosYChange: (v: number) => void;
  onTransPosYChange: (v: number) => void;
  origFontSize: number;
  transFontSize: number;
  onOrigFontSizeChange: (v: number) => void;
  onTransFontSizeChange: (v: number) => void;
  origPreset: string;
  transPreset: string;
  onOrigPresetChange: (v: string) => void;
  onTransPresetChange: (v: string) => void;
  originalLanguage: string;
  targetLanguage: string;
  /** The scenes' spans, for "By Scene", with the dialogue or script their rows start from. */
  sceneSpans: { id: string; start: number; end: number; script?: string | ScriptTurn[] }[];
  activeSceneId: string;
  currentSec: () => number;
  onSeek: (sec: number) => void;
  onTranscribeWhisper?: (request?: CaptionRequest) => void | Promise<void>;
  /** The audio captions can be made from; without it the studio picks. */
  audioInputs?: CaptionAudioInputs;
  /** The project's own target language, when it names one. */
  projectTargetLanguage?: string;
  /** The news styles' badge and ticker of the current scene. */
  news?: { badge: string; ticker: string; onChange: (patch: { source_badge_text?: string; ticker_text?: string }) => void };
  /** A project led by commercial background music. */
  commercialMusic?: boolean;
  onScriptLines?: (lines: string[]) => void;
  /** Where status and failures go (alerts by default). */
  onNotice?: (text: string) => void;
}

const TABS: [Tab, string, string][] = [
  ['view', 'Hiển Thị', 'View'],
  ['create', 'Tạo Mới', 'Create New'],
  ['edit', 'Sửa Chữ', 'Edit'],
  ['type', 'Kiểu Chữ', 'Type'],
  ['tools', 'Công Cụ', 'Tools'],
];
const btn = 'rounded bg-white/10 px-2 py-1 text-xs hover:bg-white/20 aria-pressed:bg-violet-600';

export function SubtitlesPanel(p: SubtitlesPanelProps) {
  const [tab, setTab] = useState<Tab>('view');
  const [editTrack, setEditTrack] = useState<'original' | 'translated'>('original');
  const [scope, setScope] = useState<'scene' | 'full'>('scene');
  const [rows, setRows] = useState<EditRow[] | null>(null);
  const [pendingSrt, setPendingSrt] = useState<CaptionSegment[] | null>(null);
  const [exportTrack, setExportTrack] = useState<'active' | SubtitleTrackMode>('active');
  const [modalOpen, setModalOpen] = useState(false);
  const fileRef = useRef<HTMLInputElement>(null);
  const notice = p.onNotice ?? ((t: string) => window.alert(t));
  const texts = useMemo(() => [...p.originalSegments.map((s) => String(s.text ?? '')), ...p.sceneSpans.map((s) => (typeof s.script === 'string' ? s.script : (s.script ?? []).map((t) => String(t.text ?? t.content ?? '')).join(' ')))], [p.originalSegments, p.sceneSpans]);
  const [spoken, setSpoken] = useState(() => spokenLanguage(p.originalLanguage, texts));
  const target = defaultTargetLanguage(spoken, p.projectTargetLanguage);
  const [model, setModel] = useState<WhisperModelType>(() => getWhisperModelPreference());
  const [modelPicked, setModelPicked] = useState(false);
  const pickModel = (type: WhisperModelType) => {
    setModel(type);
    setModelPicked(true);
    setWhisperModelPreference(type);
  };
  const [downloaded, setDownloaded] = useState<Partial<Record<WhisperModelType, boolean>>>({});
  const [download, setDownload] = useState<{ type: WhisperModelType; text: string } | null>(null);
  const [source, setSource] = useState<CaptionAudioSource>(() => initialAudioSource(p.audioInputs ?? {}));
  const [busy, setBusy] = useState<string | null>(null);
  const [extracted, setExtracted] = useState<{ video: string; url: string } | null>(null);
  useEffect(() => {
    if (tab !== 'create') return;
    let live = true;
    void checkWhisperModels().then((st) => {
      if (live && st) setDownloaded({ base: st.base_exists, small: st.small_exists, large_turbo: st.large_turbo_exists });
    });
    return () => {
      live = false;
    };
  }, [tab]);

  const mbText = (bytes: number) => (bytes / 1048576).toFixed(1);
  const fetchModel = async (type: WhisperModelType) => {
    setDownload({ type, text: '0%' });
    try {
      await downloadWhisperModel(type, (pr) => setDownload({ type, text: `${pr.percentage}% (${mbText(pr.downloaded_bytes)}MB / ${mbText(pr.total_bytes)}MB)` }));
      setDownloaded((d) => ({ ...d, [type]: true }));
      pickModel(type);
    } catch (e) {
      notice(e instanceof Error ? e.message : String(e));
    } finally {
      setDownload(null);
    }
  };
  const sceneVideo = p.audioInputs?.sceneVideoUrl;
  const extractVideo = async (video: string) => {
    if (extracted?.video === video) return extracted.url;
    const r = await extractAudioFromVideo(video);
    setExtracted({ video, url: r.audioUrl });
    return r.audioUrl;
  };
  const extractSceneAudio = async () => {
    if (!sceneVideo) return notice('Phân cảnh này không có video. / This scene has no video.');
    setBusy('Đang tách âm thanh từ video...');
    try {
      await extractVideo(sceneVideo);
      notice('✅ Đã tách âm thanh từ video phân cảnh. / Scene audio extracted.');
      setSource('video');
    } catch (e) {
      notice(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(null);
    }
  };
  const generate = async (lyrics: boolean) => {
    if (!p.onTranscribeWhisper) return;
    if (!p.audioInputs) return void p.onTranscribeWhisper();
    setBusy(lyrics ? 'Đang tách giọng hát...' : 'Đang chuẩn bị âm thanh...');
    try {
      const audio = await captionAudio(source, p.audioInputs, { extract: extractVideo, isolate: (url, o) => audioVocalFilter(url, o) }, lyrics);
      if (!audio) return notice('Hãy tạo hoặc chọn âm thanh trước khi tạo phụ đề. / Create or choose audio first.');
      await p.onTranscribeWhisper({ audioUrl: audio.url, language: spoken, modelType: modelPicked ? model : undefined, lyrics, source: audio.from });
    } finally {
      // the buttons are back on the page before a failure's box holds it
      flushSync(() => setBusy(null));
    }
  };

  const multiScene = p.sceneSpans.length > 1;
  const { sceneSpans, activeSceneId } = p;
  const span = useMemo(() => sceneSpans.find((s) => s.id === activeSceneId) ?? { start: 0, end: Math.max(0, ...sceneSpans.map((s) => s.end)) }, [sceneSpans, activeSceneId]);
  const byScene = scope === 'scene' && multiScene;
  const track = editTrack === 'original' ? p.originalSegments : p.translatedSegments;
  const shown = useMemo(() => (byScene ? segmentsInSpan(track, span) : track), [byScene, track, span]);
  const sceneScript = p.sceneSpans.find((s) => s.id === activeSceneId)?.script ?? (p.sceneSpans.length === 1 ? p.sceneSpans[0]!.script : undefined);
  const fromScript = useMemo(() => (editTrack === 'original' && !shown.length ? scriptSegments(sceneScript, span) : []), [editTrack, shown.length, sceneScript, span]);
  const editRows = rows ?? rowsFrom(shown.length ? shown : fromScript, editTrack === 'translated' ? p.originalSegments : undefined);

  const setRow = (id: string, patch: Partial<EditRow>) => setRows(editRows.map((r) => (r.id === id ? { ...r, ...patch } : r)));

  const apply = () => {
    const made = rowsToSegments(editRows, byScene ? span : { start: 0, end: span.end });
    const next = byScene ? replaceInSpan(track, made, span) : made;
    if (editTrack === 'original') {
      p.onChangeSegments(next);
      p.onScriptLines?.(next.map((s) => String(s.text ?? '')));
    } else p.onApplyTracks(p.originalSegments, next, 'translated');
    setRows(null);
  };

  const importSrt = async (file: File) => {
    const segs = parseSrtToSegments(await file.text());
    if (!segs.length) return notice('Không tìm thấy phụ đề hợp lệ trong tệp .srt này! / No valid subtitles found in this .srt file!');
    setPendingSrt(segs as CaptionSegment[]);
  };
  const assignSrt = (to: 'original' | 'translated') => {
    const segs = pendingSrt ?? [];
    setPendingSrt(null);
    if (to === 'original') {
      p.onChangeSegments(segs);
      p.onScriptLines?.(segs.slice(0, 5).map((s) => String(s.text ?? '')));
    } else p.onApplyTracks(p.originalSegments, segs, 'bilingual');
    notice(`✅ Đã áp dụng ${segs.length} phụ đề / Applied ${segs.length} cues`);
  };

  const exportSrt = async () => {
    const active = exportTrack === 'active' ? (p.subtitleMode as SubtitleTrackMode) : exportTrack;
    const now = Date.now();
    const text =
      active === 'bilingual' ? buildSrt(p.originalSegments, p.translatedSegments) : buildSrt(active === 'translated' ? p.translatedSegments : p.originalSegments);
    const name =
      exportTrack === 'active'
        ? `${active === 'translated' ? 'fennick_subtitles_translated_' : active === 'bilingual' ? 'fennick_subtitles_bilingual_' : 'fennick_subtitles_'}${now}.srt`
        : exportTrack === 'original'
          ? `fennick_original_${p.originalLanguage}_${now}.srt`
          : exportTrack === 'translated'
            ? `fennick_translated_${p.targetLanguage}_${now}.srt`
            : `fennick_bilingual_${now}.srt`;
    const r = await SaveDisk(new Blob([text], { type: 'application/x-subrip' }), name);
    if (!r.success) notice(r.error);
  };

  const copyTranscript = async () => {
    const active = exportTrack === 'active' ? p.subtitleMode : exportTrack;
    const text = active === 'bilingual' ? buildTranscript(p.originalSegments, p.translatedSegments) : buildTranscript(active === 'translated' ? p.translatedSegments : p.originalSegments);
    await navigator.clipboard?.writeText(text).catch(() => notice(text));
  };

  const posValue = editTrack === 'original' ? p.origPosY : p.transPosY;
  const setPos = editTrack === 'original' ? p.onOrigPosYChange : p.onTransPosYChange;
  const quick = editTrack === 'original' ? [82, 50, 12] : [88, 50, 20];
  const size = editTrack === 'original' ? p.origFontSize : p.transFontSize;
  const setSize = (v: number) => (editTrack === 'original' ? p.onOrigFontSizeChange : p.onTransFontSizeChange)(Math.min(72, Math.max(4, v)));

  return (
    <div className="h-full space-y-3 overflow-y-auto p-3 text-sm text-white" data-testid="subtitles-panel">
      <h3 className="font-bold">
        Auto-Captions <span className="text-white/50">({p.originalSegments.length})</span>
      </h3>
      <div role="tablist" className="flex gap-1">
        {TABS.map(([id, vi, en]) => (
          <button key={id} role="tab" type="button" aria-selected={tab === id} className={btn} aria-pressed={tab === id} onClick={() => setTab(id)}>
            {en} <span className="text-white/40">({vi})</span>
          </button>
        ))}
      </div>
      <div className="flex gap-1">
        {(['original', 'translated'] as const).map((t) => (
          <button key={t} type="button" className={btn} aria-pressed={editTrack === t} onClick={() => { setEditTrack(t); setRows(null); }}>
            {t === 'original' ? `${languageFlag(p.originalLanguage)} Original` : `${languageFlag(p.targetLanguage)} Translated`}
          </button>
        ))}
      </div>

      {tab === 'view' && (
        <div className="space-y-2">
          <button type="button" className={btn} aria-pressed={p.showSubs} onClick={() => p.onShowSubsChange(!p.showSubs)}>
            Show subtitles on the video: {p.showSubs ? 'ON' : 'OFF'}
          </button>
          <button type="button" className={btn} aria-pressed={p.origPreset === 'rolling_shadowing'} onClick={() => p.onOrigPresetChange(p.origPreset === 'rolling_shadowing' ? 'karaoke_glow' : 'rolling_shadowing')}>
            Language Focus: {p.origPreset === 'rolling_shadowing' ? 'ON' : 'OFF'}
          </button>
          <div className="flex gap-1" aria-label="Displayed track">
            {(['original', 'translated', 'bilingual'] as const).map((m) => (
              <button key={m} type="button" className={btn} aria-pressed={p.subtitleMode === m} onClick={() => p.onSubtitleModeChange(m)}>
                {m === 'original' ? languageFlag(p.originalLanguage) : m === 'translated' ? languageFlag(p.targetLanguage) : `${languageFlag(p.originalLanguage)}${languageFlag(p.targetLanguage)}`} {m}
              </button>
            ))}
          </div>
          <label className="block text-xs">
            Position {posValue}%
            <input aria-label="Position" type="range" min={5} max={95} step={1} value={posValue} onChange={(e) => setPos(Number(e.target.value))} className="w-full" />
          </label>
          <div className="flex gap-1">
            {quick.map((q) => (
              <button key={q} type="button" className={btn} aria-pressed={Math.abs(posValue - q) <= 3} onClick={() => setPos(q)}>{q}%</button>
            ))}
          </div>
          <label className="block text-xs">
            Font size {size}px
            <input aria-label="Font size" type="range" min={4} max={72} value={size} onChange={(e) => setSize(Number(e.target.value))} className="w-full" />
          </label>
          <div className="flex flex-wrap gap-1">
            <button type="button" className={btn} onClick={() => setSize(size - 2)}>−</button>
            <button type="button" className={btn} onClick={() => setSize(size + 2)}>+</button>
            {([['Tiny', 6], ['Small', 12], ['Medium', 20], ['Standard', 28], ['Large', 38], ['Banner', 52]] as const).map(([n, v]) => (
              <button key={n} type="button" className={btn} aria-pressed={size === v} onClick={() => setSize(v)}>{n}</button>
            ))}
          </div>
          {p.news && (
            <div className="space-y-1" role="group" aria-label="News">
              {(
                [
                  ['News source badge', p.news.badge, 'source_badge_text'],
                  ['News ticker', p.news.ticker, 'ticker_text'],
                ] as const
              ).map(([label, value, field]) => (
                <label key={field} className="flex items-center gap-1 text-xs">
                  <span className="w-28 shrink-0">{label}</span>
                  <input aria-label={label} className="min-w-0 flex-1 rounded bg-black/40 px-1" value={value} onChange={(e) => p.news!.onChange({ [field]: e.target.value })} />
                  <button type="button" aria-label={`Clear ${label}`} className={btn} onClick={() => p.news!.onChange({ [field]: '' })}>✕</button>
                </label>
              ))}
            </div>
          )}
          {p.commercialMusic && (
            <div className="space-y-1 rounded border border-white/10 p-2 text-xs">
              <p className="text-white/60">Nhạc nền thương mại: phụ đề là slogan / tiêu đề bạn tự viết. / Commercial music: captions are your own slogans.</p>
              <button
                type="button"
                className={btn}
                onClick={() => {
                  p.onChangeSegments([...p.originalSegments, sloganSegment(`seg_slogan_${Date.now()}`)]);
                  setEditTrack('original');
                  setRows(null);
                  setTab('edit');
                }}
              >
                Add New Slogan / Headline
              </button>
            </div>
          )}
        </div>
      )}

      {tab === 'create' && (
        <div className="flex flex-col gap-2">
          <label className="block text-xs">
            Spoken language
            <select aria-label="Spoken language" value={spoken} onChange={(e) => setSpoken(e.target.value)} className="mt-1 w-full rounded bg-black/40 px-2 py-1">
              {WHISPER_LANGUAGES.map((l) => (
                <option key={l.code} value={l.code}>{l.flag} {l.label}</option>
              ))}
            </select>
          </label>
          <ul className="space-y-1" aria-label="Speech models">
            {WHISPER_MODELS.map((m) => (
              <li key={m.type} className="flex items-center gap-1 text-xs" data-testid={`model-${m.type}`}>
                <button type="button" className={btn} aria-pressed={model === m.type} onClick={() => pickModel(m.type)}>
                  {m.label}
                </button>
                {downloaded[m.type] ? (
                  <span className="text-emerald-300">✓</span>
                ) : download?.type === m.type ? (
                  <span data-testid="model-progress">{download.text}</span>
                ) : (
                  <button type="button" className={btn} disabled={!!download} onClick={() => void fetchModel(m.type)}>
                    ⬇️ Download {m.sizeMb >= 1000 ? `${(m.sizeMb / 1000).toFixed(1)}GB` : `${m.sizeMb}MB`}
                  </button>
                )}
              </li>
            ))}
          </ul>
          {p.audioInputs && (
            <label className="block text-xs">
              Subtitle audio source
              <select aria-label="Subtitle audio source" value={source} onChange={(e) => setSource(e.target.value as CaptionAudioSource)} className="mt-1 w-full rounded bg-black/40 px-2 py-1">
                <option value="voice">🎙️ Voice-over</option>
                <option value="video">🎬 Scene video</option>
                <option value="music">🎵 Background music</option>
                <option value="optimized">⚡ Optimised audio</option>
              </select>
            </label>
          )}
          {busy && <p className="text-xs text-amber-200" role="status">{busy}</p>}
          {p.onTranscribeWhisper && (
            <>
              <button type="button" className={btn} disabled={!!busy} onClick={() => void generate(false)}>
                {p.originalSegments.length ? 'Regenerate Whisper Captions' : 'Generate Voice Captions (Whisper AI)'}
              </button>
              {p.audioInputs && (
                <button type="button" className={btn} disabled={!!busy} onClick={() => void generate(true)}>
                  🎵 Generate Song Lyrics (Add Lyrics)
                </button>
              )}
            </>
          )}
          <button type="button" className={btn} onClick={() => setModalOpen(true)}>Review & Translate Captions (AI)</button>
          <button type="button" className={btn} onClick={() => fileRef.current?.click()}>📁 Upload .SRT Subtitle File (Original / Translated)</button>
          <button
            type="button"
            className={btn}
            onClick={() => {
              p.onChangeSegments(insertByStart(p.originalSegments, captionAtPlayhead(p.currentSec(), `seg_${Date.now()}`)));
              setTab('edit');
            }}
          >
            Add Manual Subtitle Segment
          </button>
        </div>
      )}

      {tab === 'edit' && (
        <div className="space-y-2">
          {multiScene && (
            <div className="flex gap-1">
              <button type="button" className={btn} aria-pressed={scope === 'scene'} onClick={() => { setScope('scene'); setRows(null); }}>By Scene</button>
              <button type="button" className={btn} aria-pressed={scope === 'full'} onClick={() => { setScope('full'); setRows(null); }}>Full Timeline</button>
            </div>
          )}
          <ul className="space-y-1" data-testid="edit-rows">
            {editRows.map((r) => (
              <li key={r.id} className="flex flex-wrap items-center gap-1 rounded bg-white/5 p-1" data-testid="edit-row">
                <input aria-label="Start" type="number" step={0.1} className="w-16 rounded bg-black/40 px-1" value={r.start ?? ''} onChange={(e) => { const v = Number(e.target.value); if (Number.isFinite(v)) { setRow(r.id, { start: v }); p.onSeek(v); } }} />
                <input aria-label="End" type="number" step={0.1} className="w-16 rounded bg-black/40 px-1" value={r.end ?? ''} onChange={(e) => { const v = Number(e.target.value); if (Number.isFinite(v)) setRow(r.id, { end: v }); }} />
                <input aria-label="Text" className="min-w-0 flex-1 rounded bg-black/40 px-1" value={r.text} onChange={(e) => setRow(r.id, { text: e.target.value })} />
                <button type="button" aria-label="Seek" className={btn} onClick={() => r.start !== null && p.onSeek(r.start)}>▶</button>
                <button type="button" aria-label="Delete row" className={btn} onClick={() => setRows(editRows.filter((x) => x.id !== r.id))}>✕</button>
                {editTrack === 'translated' && r.originalText && (
                  <span className="w-full text-[11px] text-white/50">
                    {r.originalText} <button type="button" className="underline" onClick={() => setRow(r.id, { text: r.originalText })}>Copy</button>
                  </span>
                )}
              </li>
            ))}
          </ul>
          <div className="flex flex-wrap gap-1">
            <button type="button" className={btn} onClick={() => setRows([...editRows, { id: `row_new_${Date.now()}`, segmentId: `seg_${Date.now()}`, speaker: '', text: '', start: null, end: null, originalText: '' }])}>Add Sentence</button>
            <button type="button" className={btn} onClick={() => fileRef.current?.click()}>Upload .SRT</button>
            <button type="button" className={btn} onClick={() => setRows([...editRows].sort((a, b) => (a.start ?? Infinity) - (b.start ?? Infinity)))}>Sort</button>
            {editTrack === 'translated' && (
              <button type="button" className={btn} onClick={() => setRows(rowsFrom(byScene ? segmentsInSpan(p.originalSegments, span) : p.originalSegments).map((r) => ({ ...r, originalText: r.text, text: '' })))}>
                Create Manual Translation Slots
              </button>
            )}
            {editTrack === 'translated' && <button type="button" className={btn} onClick={() => setModalOpen(true)}>AI Translate</button>}
            <button type="button" className="rounded bg-emerald-600 px-2 py-1 text-xs font-semibold" onClick={apply}>Apply to Video</button>
          </div>
        </div>
      )}

      {tab === 'type' && (
        <div className="space-y-2">
          {(
            [
              ['Original Preset', p.origPreset, p.onOrigPresetChange],
              ['Translated Preset', p.transPreset || 'block_white_on_black', p.onTransPresetChange],
            ] as const
          ).map(([label, value, set]) => (
            <label key={label} className="block text-xs">
              {label}
              <select aria-label={label} value={value} onChange={(e) => set(e.target.value)} className="mt-1 w-full rounded bg-black/40 px-2 py-1">
                {CaptionPresetCatalog.map((c) => (
                  <option key={c.id} value={c.id}>{c.icon} {c.label}</option>
                ))}
              </select>
            </label>
          ))}
        </div>
      )}

      {tab === 'tools' && (
        <div className="space-y-2">
          <button type="button" className={btn} disabled={!!busy} onClick={() => void extractSceneAudio()}>
            🎬 Extract scene video audio
          </button>
          <select aria-label="Export track" value={exportTrack} onChange={(e) => setExportTrack(e.target.value as typeof exportTrack)} className="w-full rounded bg-black/40 px-2 py-1 text-xs">
            <option value="active">Active</option>
            <option value="original">Original</option>
            <option value="translated">Translated</option>
            <option value="bilingual">Bilingual</option>
          </select>
          <div className="flex flex-wrap gap-1">
            <button type="button" className={btn} onClick={() => void copyTranscript()}>Copy Transcript</button>
            <button type="button" className={btn} onClick={() => void exportSrt()}>Export .SRT</button>
            <button type="button" className={btn} onClick={() => fileRef.current?.click()}>Upload .SRT</button>
            <button
              type="button"
              className={btn}
              onClick={() => {
                if (window.confirm('Xóa tất cả phụ đề? / Clear all subtitles?')) p.onApplyTracks([], [], 'original');
              }}
            >
              Clear All Subtitles
            </button>
          </div>
        </div>
      )}

      {pendingSrt && (
        <div role="group" aria-label="SRT" className="space-y-1 rounded border border-amber-300/40 p-2 text-xs">
          <div>{pendingSrt.length} cues</div>
          <button type="button" className={btn} onClick={() => assignSrt('original')}>Original track</button>
          <button type="button" className={btn} onClick={() => assignSrt('translated')}>Translated track</button>
        </div>
      )}
      <input
        ref={fileRef}
        type="file"
        accept=".srt"
        aria-label="SRT file"
        className="hidden"
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = '';
          if (f) void importSrt(f);
        }}
      />
      {modalOpen && (
        <SubtitleTranslationModal
          originalSegments={p.originalSegments}
          translatedSegments={p.translatedSegments}
          originalLanguage={p.originalLanguage}
          targetLanguage={p.translatedSegments.length ? p.targetLanguage : target}
          activeMode={(p.subtitleMode as SubtitleTrackMode) || 'bilingual'}
          onClose={() => setModalOpen(false)}
          onSaveOriginal={(o) => { p.onChangeSegments(o); setModalOpen(false); }}
          onSaveBilingual={(o, t, mode) => { p.onApplyTracks(o, t, mode); setModalOpen(false); }}
        />
      )}
    </div>
  );
}
