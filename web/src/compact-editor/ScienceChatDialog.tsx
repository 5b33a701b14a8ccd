'use client';
// Edits a science-explainer scene's animation code by chat. The new code is
// only stored on the scene: the preview runs it in the isolated scene runtime.
import { useEffect, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';
import type { CompactScene } from './rules';

export interface ScienceVersion {
  version_id?: string;
  version_number?: number;
  prompt?: string;
  explanation?: string;
  is_applied?: boolean;
}

export interface ScienceChatDialogProps {
  isOpen: boolean;
  onClose: () => void;
  projectId: string;
  scene: CompactScene | undefined;
  aspectRatio: string;
  scienceDomain?: string;
  /** The language the code's texts are written in (the interface language when not given). */
  languageCode?: string;
  onCode: (sceneId: unknown, code: string) => void;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const SUGGESTIONS = ['🟣 Đổi laser sang tím neon', '⚛️ Thêm quỹ đạo electron', '📐 Lưới 3D blueprint', '⚡ Tăng tốc độ quay hạt'];

/** The component sent when a scene has no code yet: a title card with its text. */
export function starterSceneCode(text: string): string {
  const safe = JSON.stringify(text || 'Scientific Discovery & Quantum Dynamics');
  return [
    'export default function Scene() {',
    '  return (',
    "    <AbsoluteFill style={{ background: '#0b1020', color: '#e2e8f0', alignItems: 'center', justifyContent: 'center', fontFamily: 'sans-serif' }}>",
    "      <div style={{ fontSize: 28, letterSpacing: 6, color: '#38bdf8' }}>STEM EXPLAINER</div>",
    '      <div style={{ fontSize: 20, marginTop: 16, maxWidth: 520, textAlign: "center" }}>{' + safe + '}</div>',
    '    </AbsoluteFill>',
    '  );',
    '}',
  ].join('\n');
}

export function ScienceChatDialog({ isOpen, onClose, projectId, scene, aspectRatio, scienceDomain, languageCode, onCode }: ScienceChatDialogProps) {
  const { t, isVietnamese } = useApp();
  const [versions, setVersions] = useState<ScienceVersion[]>([]);
  const [history, setHistory] = useState(false);
  const [input, setInput] = useState('');
  const [working, setWorking] = useState(false);
  const [explanation, setExplanation] = useState('');
  const sceneId = scene?.scene_id ?? 1;

  // the version list follows the active scene, not each edit of its code (an
  // edit answers its own list, which a refetch landing later would replace)
  const hasScene = !!scene;
  useEffect(() => {
    if (!hasScene) return;
    let live = true;
    void fennickService.getScienceExplainerVersions(String(sceneId), projectId).then((list) => {
      if (live && list.length) setVersions(list as ScienceVersion[]);
    });
    return () => {
      live = false;
    };
  }, [projectId, sceneId, hasScene]);

  if (!isOpen) return null;
  const sceneText = str(scene?.voice_transcript) || str(scene?.summary_text) || str(scene?.title);
  const applied = versions.find((v) => v.is_applied);

  const send = async (request?: string) => {
    const prompt = (request ?? input).trim();
    if (!prompt || working) return;
    setWorking(true);
    try {
      const answer = await fennickService.editScienceExplainerCode({
        project_id: projectId,
        scene_id: sceneId,
        current_code: str(scene?.code) || starterSceneCode(sceneText),
        prompt,
        aspect_ratio: aspectRatio,
        science_domain: scienceDomain || 'physics',
        language_code: languageCode || (isVietnamese ? 'vi' : 'en'),
      });
      if (answer.success && typeof answer.new_code === 'string') {
        onCode(sceneId, answer.new_code);
        if (Array.isArray(answer.version_history)) setVersions(answer.version_history as ScienceVersion[]);
        setExplanation(str(answer.explanation) || t('Đã cập nhật code hoạt họa!', 'Animation code updated!'));
        setInput('');
      } else {
        window.alert(str(answer.message) || t('Không thể chỉnh sửa code.', 'Failed to edit code.'));
      }
    } catch (e) {
      console.error('Error editing science code:', e);
      window.alert((e instanceof Error && e.message) || t('Lỗi khi gửi yêu cầu chỉnh sửa AI.', 'AI edit request error.'));
    } finally {
      setWorking(false);
    }
  };
  const apply = async (v: ScienceVersion) => {
    try {
      const answer = (await fennickService.applyScienceExplainerVersion(projectId, String(sceneId), str(v.version_id))) as Record<string, unknown>;
      if (typeof answer.code === 'string') onCode(sceneId, answer.code);
      if (Array.isArray(answer.version_history)) setVersions(answer.version_history as ScienceVersion[]);
      setExplanation(str(answer.explanation) || t('Đã chuyển về phiên bản ', 'Restored version ') + (v.version_number ?? ''));
    } catch (e) {
      window.alert((e instanceof Error && e.message) || t('Không thể áp dụng phiên bản này.', 'Failed to apply version.'));
    }
  };

  return (
    <div className="fixed inset-0 z-[65] flex items-end justify-center bg-black/70 sm:items-center" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div role="dialog" aria-label="Edit by Chat with AI" className="max-h-[90vh] w-full overflow-y-auto rounded-t-2xl bg-slate-900 p-4 text-sm text-white sm:max-w-lg sm:rounded-2xl">
        <div className="mb-2 flex items-start justify-between">
          <div>
            <h2 className="font-bold">Edit by Chat with AI</h2>
            <p className="text-xs text-slate-400">{t('Chỉnh sửa hoạt họa Science Explainer', 'Edit Science Explainer animation')}</p>
          </div>
          <button type="button" aria-label={t('Đóng', 'Close')} onClick={onClose} className="px-2">
            ✕
          </button>
        </div>
        <div className="mb-2 flex items-center justify-between rounded-lg bg-slate-800 p-2 text-xs">
          <span data-testid="science-version">
            v{applied?.version_number ?? (versions.length || 1)} · {t('Phiên bản hoạt họa', 'Animation version')}
          </span>
          <button type="button" onClick={() => setHistory((v) => !v)} className="underline">
            {(history ? t('Ẩn', 'Hide') : t('Lịch sử', 'History')) + ' (' + versions.length + ')'}
          </button>
        </div>
        {history && (
          <ul className="mb-2 space-y-1 text-xs">
            {versions.map((v, i) => (
              <li key={str(v.version_id) || i} className="flex items-center justify-between gap-2 rounded bg-slate-800 px-2 py-1">
                <span>
                  <b>v{v.version_number}</b> {v.prompt || t('Bản gốc', 'Initial')} <span className="text-slate-400">{v.explanation}</span>
                </span>
                {v.is_applied ? (
                  <span className="text-emerald-300">{t('Đang dùng', 'Applied')}</span>
                ) : (
                  <button type="button" onClick={() => void apply(v)} className="rounded bg-violet-600 px-2">
                    Apply
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
        {explanation && (
          <p className="mb-2 rounded bg-slate-800 p-2 text-xs" data-testid="science-explanation">
            <span className="mr-1 font-bold text-sky-300">Gemini 3.8 Flash</span>
            {explanation}
          </p>
        )}
        <p className="mb-1 text-xs text-slate-400">{t('Gợi ý chỉnh sửa nhanh:', 'Quick suggestions:')}</p>
        <div className="mb-2 flex flex-wrap gap-1">
          {SUGGESTIONS.map((s) => (
            <button key={s} type="button" onClick={() => void send(s)} disabled={working} className="rounded-full bg-slate-800 px-2 py-1 text-xs">
              {s}
            </button>
          ))}
        </div>
        <p className="mb-2 text-xs">
          {t('Phân cảnh ', 'Scene ') + String(scene?.scene_number ?? scene?.scene_id ?? 1)}: <q>{sceneText || t('Khoa học STEM', 'Science STEM')}</q>
        </p>
        <div className="flex gap-2">
          <input
            value={input}
            onChange={(e) => setInput(e.target.value)}
            onKeyDown={(e) => e.key === 'Enter' && void send()}
            disabled={working}
            placeholder={working ? t('Gemini 3.8 Flash đang sửa code...', 'Gemini 3.8 Flash editing code...') : t('Yêu cầu sửa hoạt họa (Enter gửi)...', 'Type animation changes (Enter to send)...')}
            className="min-w-0 flex-1 rounded bg-slate-800 px-2 py-1"
          />
          <button type="button" aria-label={t('Gửi', 'Send')} onClick={() => void send()} disabled={working} className="rounded bg-violet-600 px-3">
            ➤
          </button>
        </div>
      </div>
    </div>
  );
}
