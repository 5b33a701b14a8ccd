'use client';
// The image tab: the session studio with inspiration search, the ten tools,
// and background removal, over one shared result card.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { AppShellFrame } from '@/app-frame/AppShellFrame';
import { SignInModal } from '@/account/SignInModal';
import { useTessalyAuth } from '@/account/TessalyAuthProvider';
import { ImageApiClient } from '@/cloud/image-client';
import { saveMediaFileAs } from '@/desktop/save-media';
import { Modal } from '@/ui/Modal';
import { Button } from '@/ui/controls';
import { ImageIcon, Sparkles, Wand2, X } from '@/ui/icons';
import { latestGate } from '@/cloud/latest-gate';
import { CHECKERBOARD, type ImageResultView } from './shared';
import { StudioPanel, lastUrl, type SessionEntry, type SessionRecord } from './StudioPanel';
import { ToolsPanel } from './ToolsPanel';
import { RemoveBgPanel } from './RemoveBgPanel';

export type ImageTabKind = 'studio' | 'tools' | 'removebg';

function sessionsOf(answer: unknown): SessionEntry[] {
  const list = Array.isArray(answer) ? answer : answer && typeof answer === 'object' ? (answer as { sessions?: unknown }).sessions : null;
  return Array.isArray(list) ? (list.filter((s) => s && typeof s === 'object' && (s as SessionEntry).session_id) as SessionEntry[]) : [];
}

export function ImageStudioTab() {
  const { t } = useLanguage();
  const { user } = useTessalyAuth();
  const [tab, setTab] = useState<ImageTabKind>('studio');
  const [toolId, setToolId] = useState<string | null>(null);
  const [result, setResult] = useState<ImageResultView | null>(null);
  const [viewer, setViewer] = useState(false);
  const [signInOpen, setSignInOpen] = useState(false);

  const [sessions, setSessions] = useState<SessionEntry[]>([]);
  const [current, setCurrent] = useState<SessionRecord | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const sessionGate = useRef(latestGate());

  // The account's sessions: an answer that comes after the account changed is dropped.
  const uid = user?.uid ?? null;
  useEffect(() => {
    const gate = sessionGate.current;
    const ticket = gate.begin();
    setSessions([]);
    setCurrent(null);
    setPreview(null);
    if (!uid) return;
    (async () => {
      try {
        const list = sessionsOf(await ImageApiClient.listSessions());
        if (!gate.isLatest(ticket)) return;
        setSessions(list);
        if (!list.length) return;
        const first = (await ImageApiClient.getSession(list[0]!.session_id)) as unknown as SessionRecord;
        if (!gate.isLatest(ticket)) return;
        setCurrent(first);
        setPreview(lastUrl(first));
      } catch {
        /* the list stays as it was */
      }
    })();
    return () => gate.drop();
  }, [uid]);

  const chooseTab = (next: ImageTabKind) => {
    setTab(next);
    if (next !== 'tools') setToolId(null);
  };

  const openViewer = useCallback((view: ImageResultView) => {
    setResult(view);
    setViewer(true);
  }, []);

  const save = (url: string) => void saveMediaFileAs(url, 'fennick_image_' + Date.now() + '.png');

  const tabs: { id: ImageTabKind; label: string; icon: typeof Sparkles }[] = [
    { id: 'studio', label: t('Studio', 'Studio'), icon: Sparkles },
    { id: 'tools', label: t('10 Công Cụ AI', '10 AI Tools'), icon: Wand2 },
    { id: 'removebg', label: t('Tách Nền', 'Remove BG'), icon: ImageIcon },
  ];

  return (
    <div data-tab-page="images">
      <AppShellFrame className="min-h-[calc(100vh-4rem)]">
        <div role="tablist" className="mb-5 flex flex-wrap gap-2">
          {tabs.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              onClick={() => chooseTab(id)}
              className={`inline-flex items-center gap-2 rounded-xl px-4 py-2 text-sm font-bold transition ${
                tab === id ? 'bg-white text-slate-900 shadow' : 'bg-white/10 text-white hover:bg-white/20'
              }`}
            >
              <Icon className="h-4 w-4" />
              {label}
            </button>
          ))}
        </div>

        {tab === 'studio' && (
          <StudioPanel
            signedIn={!!user}
            requireSignIn={() => setSignInOpen(true)}
            sessions={sessions}
            setSessions={setSessions}
            current={current}
            setCurrent={setCurrent}
            preview={preview}
            setPreview={setPreview}
            setResult={setResult}
            openViewer={openViewer}
          />
        )}
        {tab === 'tools' && (
          <ToolsPanel toolId={toolId} setToolId={setToolId} signedIn={!!user} requireSignIn={() => setSignInOpen(true)} setResult={setResult} />
        )}
        {tab === 'removebg' && <RemoveBgPanel signedIn={!!user} requireSignIn={() => setSignInOpen(true)} setResult={setResult} />}

        {result && (
          <section data-testid="image-result" className="mt-6 rounded-2xl border border-emerald-400/30 bg-white p-4 dark:bg-white/5">
            <h3 className="mb-3 text-sm font-bold text-emerald-600 dark:text-emerald-400">{t('Tạo ảnh hoàn tất!', 'Image generated successfully!')}</h3>
            <button type="button" className="block w-full overflow-hidden rounded-xl" style={CHECKERBOARD} onClick={() => setViewer(true)}>
              <img src={result.image_url} alt={result.prompt_used} className="mx-auto max-h-[480px] object-contain" />
            </button>
            <div className="mt-3 flex gap-2">
              <Button variant="primary" onClick={() => save(result.image_url)}>
                {t('Tải Về Máy', 'Download Image')}
              </Button>
              <Button onClick={() => save(result.image_url)}>{t('Chia Sẻ', 'Share')}</Button>
            </div>
          </section>
        )}
      </AppShellFrame>

      <Modal isOpen={viewer && !!result} onClose={() => setViewer(false)} fullScreen className="bg-black/90 p-4">
        <div className="flex h-full flex-col">
          <div className="flex items-center justify-between text-white">
            <span className="text-sm font-bold">Full Resolution Preview</span>
            <button type="button" aria-label={t('Đóng', 'Close')} onClick={() => setViewer(false)}>
              <X className="h-5 w-5" />
            </button>
          </div>
          {result && (
            <img src={result.image_url} alt={result.prompt_used} className="m-auto max-h-[90vh] max-w-full object-contain" style={CHECKERBOARD} />
          )}
        </div>
      </Modal>
      <SignInModal isOpen={signInOpen} onClose={() => setSignInOpen(false)} />
    </div>
  );
}
