'use client';
// The video tab: its home, the creation wizard, and the studio editor while a
// project is open. Every listener and timer ends with the tab.
import dynamic from 'next/dynamic';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { BackgroundJobWidget } from '@/app-frame/BackgroundJobWidget';
import { IntroVideoModal } from '@/app-frame/IntroVideoModal';
import { AiDataConsentModal } from '@/app-frame/AiDataConsentModal';
import { useTessalyAuth } from '@/account/TessalyAuthProvider';
import { useHandOff, usePageEvent } from '@/events/hooks';
import type { MotionProject } from '@/project/types';
import { GLOBAL_RECENT_KEY, RECENT_LIMIT, deletePrompt, readCachedProjects, recentKey, storeRecent, withProjectFirst, type RecentProject } from './cards';
import { FAILED_STATUSES, PENDING_STATUSES, isSignInFailure, waitForProject, type CloudGenerationOptions } from './generation';
import { HomeView } from './HomeView';
import type { AiVideoTabSlots } from './slots';
import { StudioErrorBoundary } from './StudioErrorBoundary';
import type { TemplateApplyRequest, TemplateRecord } from './templates';
import { CONSENT_KEY, DRAFT_KEY, VOX_STYLES, removeDraft, restoreDraft, writeDraft } from './wizard-rules';
import { initialWidget, initialWizardState, resetWizard, type JobWidget, type WizardState } from './wizard-state';

const AIVideoEditorStudio = dynamic(() => import('@/studio/editor/AIVideoEditorStudio').then((m) => m.AIVideoEditorStudio), {
  loading: () => <div className="min-h-[calc(100vh-4rem)]" aria-busy="true" />,
});
// The wizard, the cloud client and the template builders load with their first use.
const AiVideoWizard = dynamic(() => import('./AiVideoWizard').then((m) => m.AiVideoWizard), {
  loading: () => <div className="min-h-screen" aria-busy="true" />,
});
const cloud = () => import('@/cloud/service').then((m) => m.fennickService);
const templates = () => import('./templates');
const SignInModal = dynamic(() => import('@/account/SignInModal').then((m) => m.SignInModal), { ssr: false });
const VideoTools = dynamic(() => import('@/video-tools/VideoTools').then((m) => m.VideoTools), { ssr: false });
const ModernMotionSuiteWizard = dynamic(() => import('@/modern-motion/ModernMotionSuiteWizard').then((m) => m.ModernMotionSuiteWizard), { ssr: false });
const ClaudeMotionWizard = dynamic(() => import('@/chat-scenes/ClaudeMotionWizard').then((m) => m.ClaudeMotionWizard), { ssr: false });

export const INTRO_KEY = 'fennick_has_watched_intro_v1';
export const OPEN_PROJECT_KEY = 'fennick_open_project_id';
const COMPACT_WIDTH = 1024;
const SIGN_IN_DELAY_MS = 400;
const NOTICE_MS = 3_500;

type Json = Record<string, unknown>;
type Consent = { kind: 'wizard'; style?: string } | { kind: 'empty' };

export interface AiVideoTabProps {
  slots?: AiVideoTabSlots;
}

function setAddressProject(id: string | null) {
  try {
    const u = new URL(window.location.href);
    if (id) {
      u.searchParams.set('tab', 'video');
      u.searchParams.set('projectId', id);
    } else u.searchParams.delete('projectId');
    window.history.replaceState(window.history.state, '', u.toString());
  } catch {
    /* an address that cannot change stays */
  }
}

const storedFlag = (key: string): string | null | undefined => {
  try {
    return localStorage.getItem(key);
  } catch {
    return undefined;
  }
};

export function AiVideoTab({ slots = {} }: AiVideoTabProps) {
  const { t, isVietnamese, setIsStudioOpen, setActiveTab } = useApp();
  const { user, isInitialized } = useTessalyAuth();
  const userKey = user?.uid ?? 'guest';

  const [view, setView] = useState<'home' | 'studio'>('home');
  const [openProject, setOpenProject] = useState<MotionProject | null>(null);
  const [compact, setCompact] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [recent, setRecent] = useState<RecentProject[]>([]);
  const [gallery, setGallery] = useState<{ open: boolean; category: string }>({ open: false, category: 'all' });
  const [chosenTemplate, setChosenTemplate] = useState<TemplateRecord | null>(null);
  const [signInOpen, setSignInOpen] = useState(false);
  const [introOpen, setIntroOpen] = useState(false);
  const [consent, setConsent] = useState<Consent | null>(null);
  const [modernOpen, setModernOpen] = useState(false);
  const [chatOpen, setChatOpen] = useState(false);
  const [toolsOpen, setToolsOpen] = useState(false);
  const [wizard, setWizard] = useState<WizardState>(() => initialWizardState(isVietnamese));
  const [widget, setWidget] = useState<JobWidget>(initialWidget);

  // Timers and waits check this: nothing runs on after the tab is gone.
  const alive = useRef(true);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const later = useCallback((ms: number, run: () => void) => {
    const id = setTimeout(() => {
      timers.current.delete(id);
      if (alive.current) run();
    }, ms);
    timers.current.add(id);
  }, []);
  const countdown = useRef<ReturnType<typeof setInterval> | null>(null);
  const stopCountdown = () => {
    if (countdown.current) clearInterval(countdown.current);
    countdown.current = null;
  };
  useEffect(() => {
    alive.current = true;
    const pending = timers.current;
    return () => {
      alive.current = false;
      for (const id of pending) clearTimeout(id);
      pending.clear();
      stopCountdown();
    };
  }, []);

  const latestUser = useRef(user);
  useEffect(() => {
    latestUser.current = user;
  }, [user]);

  const showNotice = useCallback(
    (message: string) => {
      setNotice(message);
      later(NOTICE_MS, () => setNotice((n) => (n === message ? null : n)));
    },
    [later],
  );
  const askSignIn = useCallback(
    (message: string, delay = SIGN_IN_DELAY_MS) => {
      showNotice(message);
      if (delay) later(delay, () => setSignInOpen(true));
      else setSignInOpen(true);
    },
    [later, showNotice],
  );

  // ---- recent list
  const loadRecent = useCallback(async () => {
    // this machine's own projects come first (an agent's among them); a guest
    // has only those, since the cloud lists an account's projects alone
    try {
      let list: RecentProject[];
      if (latestUser.current) {
        const answer = await (await cloud()).listProjects(RECENT_LIMIT);
        list = Array.isArray(answer.projects) ? (answer.projects as RecentProject[]) : [];
      } else {
        const { listLocalOnlyProjects } = await import('@/project/localOnly');
        list = (await listLocalOnlyProjects(null)).slice(0, RECENT_LIMIT) as unknown as RecentProject[];
      }
      if (!alive.current || !list.length) return;
      setRecent(list);
      storeRecent(list, [recentKey(latestUser.current?.uid ?? 'guest'), GLOBAL_RECENT_KEY]);
    } catch {
      /* the shown list stays */
    }
  }, []);

  useEffect(() => {
    setRecent(readCachedProjects(userKey) ?? []);
    void loadRecent();
  }, [userKey, loadRecent]);

  usePageEvent('fennick:refresh-projects', (detail) => {
    if (detail?.deletedProjectId) {
      setRecent((list) => list.filter((p) => p.project_id !== detail.deletedProjectId));
      return;
    }
    const project = detail?.project as RecentProject | undefined;
    if (project && typeof project === 'object' && project.project_id) {
      setRecent((list) => {
        const next = withProjectFirst(list, project);
        storeRecent(next, [recentKey(userKey), GLOBAL_RECENT_KEY]);
        return next;
      });
    }
    void loadRecent();
  });
  useEffect(() => {
    const onFocus = () => void loadRecent();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [loadRecent]);

  // ---- opening a project
  const openSeq = useRef(0);
  const openProjectInEditor = useCallback(
    async (input: string | Json) => {
      const id = typeof input === 'string' ? input : typeof input?.project_id === 'string' ? input.project_id : '';
      if (!id) return;
      setAddressProject(id);
      const seq = ++openSeq.current;
      const { resolveProjectForEditor } = await import('./open-project');
      const project = await resolveProjectForEditor(input);
      if (!alive.current || seq !== openSeq.current || !project) return;
      setOpenProject(project);
      setIsStudioOpen(true);
    },
    [setIsStudioOpen],
  );

  const closeEditor = useCallback(() => {
    setOpenProject(null);
    setIsStudioOpen(view === 'studio');
    setAddressProject(null);
    void loadRecent();
  }, [loadRecent, setIsStudioOpen, view]);

  // ---- start-up
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (storedFlag(INTRO_KEY) === null) {
      try {
        localStorage.setItem(INTRO_KEY, 'true');
      } catch {
        /* ignored */
      }
      setIntroOpen(true);
    }
    const draft = restoreDraft(storedFlag(DRAFT_KEY) ?? null);
    if (draft) setWizard((w) => ({ ...w, ...(draft as Partial<WizardState>) }));
    const fromAddress = new URLSearchParams(window.location.search).get('projectId');
    let fromSession: string | null = null;
    try {
      fromSession = sessionStorage.getItem(OPEN_PROJECT_KEY);
      sessionStorage.removeItem(OPEN_PROJECT_KEY);
    } catch {
      /* ignored */
    }
    const id = fromAddress || fromSession;
    if (draft && id) void openProjectInEditor(id);
  }, [openProjectInEditor]);

  // once the account is known, so a signed-in user's request carries its token
  useEffect(() => {
    if (!isInitialized) return;
    void cloud()
      .then((c) => c.getTemplates())
      .then((a) => slots.setCatalogueTemplates?.(Array.isArray(a.templates) ? a.templates : []))
      .catch(() => {});
  }, [isInitialized, slots]);

  useEffect(() => {
    const follow = () => setCompact(window.innerWidth < COMPACT_WIDTH);
    follow();
    window.addEventListener('resize', follow);
    return () => window.removeEventListener('resize', follow);
  }, []);

  useHandOff('open-project', ({ projectId }) => void openProjectInEditor(projectId));
  useHandOff('use-audio', ({ audioUrl, audioName }) => {
    if (!audioUrl) return;
    setWizard((w) => ({
      ...w,
      audioUrl,
      uploadedFileName: audioName || 'Library Audio',
      prompt: audioName && !w.prompt.trim() ? audioName.replace(/\.[^.]*$/, '') : w.prompt,
    }));
    const probe = new Audio();
    probe.preload = 'metadata';
    probe.onloadedmetadata = () => {
      if (Number.isFinite(probe.duration) && alive.current) setWizard((w) => (w.audioUrl === audioUrl ? { ...w, audioDurationSec: probe.duration } : w));
    };
    probe.src = audioUrl;
  });
  usePageEvent('fennick:go-home', () => {
    setView('home');
    setOpenProject(null);
    setGallery((g) => ({ ...g, open: false }));
    setChosenTemplate(null);
    setIsStudioOpen(false);
  });

  // The interface language is read after the first render: the wizard's
  // language defaults follow it while they were not changed.
  useEffect(() => {
    setWizard((w) => {
      const other = initialWizardState(!isVietnamese);
      if (w.selectedLang !== other.selectedLang || w.selectedVoiceName !== other.selectedVoiceName) return w;
      const mine = initialWizardState(isVietnamese);
      return {
        ...w,
        selectedLang: mine.selectedLang,
        selectedVoiceName: mine.selectedVoiceName,
        speakerA: mine.speakerA,
        speakerB: mine.speakerB,
        prompt: w.prompt === other.prompt ? mine.prompt : w.prompt,
      };
    });
  }, [isVietnamese]);

  // ---- the draft follows every change of its fields
  const draftReady = useRef(false);
  useEffect(() => {
    if (!draftReady.current) {
      draftReady.current = true;
      return;
    }
    writeDraft(wizard as unknown as Json);
  }, [wizard]);

  // ---- the wizard's entries
  const reset = useCallback(
    (target?: string, keepStyle = false) => {
      setWizard((w) => resetWizard(w, isVietnamese, target, keepStyle));
      setWidget((x) => ({ ...x, error: null }));
      setOpenProject(null);
      setChosenTemplate(null);
      setGallery((g) => ({ ...g, open: false }));
      later(0, removeDraft);
    },
    [isVietnamese, later],
  );

  const showWizardAt = useCallback(
    (style: string | undefined, step: '1' | '2', fromGallery = false) => {
      setWizard((w) => {
        const next = { ...w, step } as WizardState;
        if (style === 'dialogue_scene') Object.assign(next, { characterSubtype: 'pixar_3d', audioMode: 'agent' });
        if (style === 'science_explainer') Object.assign(next, { scriptStyle: 'scientific', maxChars: 1100 });
        if (fromGallery && style && VOX_STYLES.slice(0, 2).includes(style)) Object.assign(next, { voxPaperTheme: 'auto', scriptStyle: 'explainer', maxChars: 1200 });
        return next;
      });
      setView('studio');
      setIsStudioOpen(true);
    },
    [setIsStudioOpen],
  );

  const startWizard = useCallback(
    (style?: string) => {
      if (!latestUser.current) return askSignIn(t('🔐 Vui lòng đăng nhập để tạo video AI', '🔐 Please sign in to create AI videos'));
      const flag = storedFlag(CONSENT_KEY);
      if (flag === null) return setConsent({ kind: 'wizard', style });
      reset(style, !style);
      showWizardAt(style, style ? '2' : '1');
    },
    [askSignIn, reset, showWizardAt, t],
  );

  const startFromBlank = useCallback(
    (style: string) => {
      setGallery((g) => ({ ...g, open: false }));
      reset(style);
      showWizardAt(style, '2', true);
    },
    [reset, showWizardAt],
  );

  // ---- the empty project
  const createEmpty = useCallback(async () => {
    const project = (await templates()).buildEmptyProject(new Date(), isVietnamese);
    void cloud()
      .then((c) => c.updateProject(project.project_id, project as unknown as Json))
      .then(() => loadRecent())
      .catch((e) => console.warn('Could not persist initial empty project:', e));
    void openProjectInEditor({ ...project, _isLiveInMemory: true } as unknown as Json);
  }, [isVietnamese, loadRecent, openProjectInEditor]);

  const emptyProject = useCallback(() => {
    if (!latestUser.current) return askSignIn(t('🔐 Vui lòng đăng nhập để tạo dự án', '🔐 Please sign in to create a project'));
    if (storedFlag(CONSENT_KEY) === null) return setConsent({ kind: 'empty' });
    void createEmpty();
  }, [askSignIn, createEmpty, t]);

  // ---- generation in the cloud, shared by templates and the launch
  const startCountdown = useCallback((step: number) => {
    stopCountdown();
    countdown.current = setInterval(() => {
      if (!alive.current) return stopCountdown();
      setWidget((x) => ({ ...x, remaining: Math.max(0, x.remaining - 1), percent: x.percent < 90 ? x.percent + step : x.percent }));
    }, 1_000);
  }, []);

  const complete = useCallback(
    (project: MotionProject, pauseMs: number) => {
      stopCountdown();
      setWidget((x) => ({ ...x, percent: 100, status: t('✨ Hoàn tất tạo video!', '✨ Video ready!') }));
      later(pauseMs, () => {
        setWidget((x) => ({ ...x, open: false }));
        setWizard((w) => ({ ...w, isCreatingProject: false, createdProject: project }));
        setRecent((list) => {
          const next = withProjectFirst(list, project as unknown as RecentProject);
          storeRecent(next, [recentKey(latestUser.current?.uid ?? 'guest')]);
          return next;
        });
        void openProjectInEditor(project as unknown as Json);
      });
    },
    [later, openProjectInEditor, t],
  );

  const failGeneration = useCallback(
    (e: unknown, fallback: string, signInAware: boolean) => {
      stopCountdown();
      const message = e instanceof Error ? e.message : String(e ?? '');
      if (signInAware && isSignInFailure(message)) {
        setWidget((x) => ({ ...x, open: false }));
        setWizard((w) => ({ ...w, isCreatingProject: false }));
        return askSignIn(t('🔐 Vui lòng đăng nhập để tạo dự án video', '🔐 Please sign in to create video projects'));
      }
      console.error(e);
      setWidget((x) => ({ ...x, open: true, error: message || fallback }));
      setWizard((w) => ({ ...w, isCreatingProject: false }));
    },
    [askSignIn, t],
  );

  /**
   * Opens the widget, asks the cloud, waits for the project and opens it.
   * An answer without a project ends in the widget's failure, not in a
   * countdown that never ends.
   */
  const runCloudGeneration = useCallback(
    async (o: CloudGenerationOptions) => {
      setWizard((w) => ({ ...w, createdProject: null, isCreatingProject: true }));
      setWidget({ open: true, minimised: false, status: o.status, percent: 15, remaining: 600, error: null });
      startCountdown(o.percentStep);
      o.afterOpen?.();
      if (o.secondStatus) setWidget((x) => ({ ...x, status: o.secondStatus! }));
      try {
        const answer = await o.ask();
        let project = answer.project as MotionProject | undefined;
        if (!project || typeof project !== 'object' || !project.project_id) {
          const why = (typeof answer.error === 'string' && answer.error) || (typeof answer.message === 'string' && answer.message) || '';
          throw new Error(why || o.failure);
        }
        if (PENDING_STATUSES.includes(String(project.status ?? ''))) {
          setWidget((x) => ({ ...x, status: o.waitStatus }));
          const done = await waitForProject(project, {
            everyMs: o.everyMs,
            alive: () => alive.current,
            failureText: t('Dự án gặp lỗi trong quá trình xử lý', 'The project failed while processing'),
            onAnswer: (p, a, elapsed) =>
              setWidget((x) => ({ ...x, status: o.statusOf?.(a, p) || x.status, percent: o.percentOf(a, p, elapsed, x.percent) })),
          });
          if (!done) return;
          project = done;
        } else if (FAILED_STATUSES.includes(String(project.status ?? ''))) {
          throw new Error((typeof (project as Json).error === 'string' && ((project as Json).error as string)) || o.failure);
        }
        if (!alive.current) return;
        complete(project, 800);
      } catch (e) {
        if (alive.current) failGeneration(e, o.failure, o.signInAware);
      }
    },
    [complete, failGeneration, startCountdown, t],
  );

  const cancelGeneration = useCallback(() => {
    stopCountdown();
    setWidget((x) => ({ ...x, open: false }));
    setWizard((w) => ({ ...w, isCreatingProject: false }));
  }, []);

  // ---- applying a template
  const prepareWizardFromTemplate = useCallback(
    (r: TemplateApplyRequest, template: TemplateRecord | null, style: string, wizardFromTemplate: (typeof import('./templates'))['wizardFromTemplate']) => {
      reset(style);
      setWizard((w) => wizardFromTemplate(w, r, template, style, isVietnamese));
      setChosenTemplate(null);
      setGallery((g) => ({ ...g, open: false }));
      setView('studio');
      setIsStudioOpen(true);
    },
    [isVietnamese, reset, setIsStudioOpen],
  );

  const applyTemplate = useCallback(
    async (r: TemplateApplyRequest) => {
      const {
        MUSIC_INPUT_MISSING,
        buildLanguageLearningProject,
        buildModernMotionProject,
        buildMovieShortProject,
        buildNewsShortProject,
        isVideoModelTemplate,
        templateOf,
        templateRoute,
        templateStyle,
        wizardFromTemplate,
      } = await templates();
      const template = templateOf(r);
      const flagged = template ? !!slots.isVideoModelTemplate?.(template) : false;
      const road = templateRoute(r, !!latestUser.current, flagged);
      const style = templateStyle(r);
      const closeAndOpen = (project: MotionProject) => {
        setChosenTemplate(null);
        setGallery((g) => ({ ...g, open: false }));
        void openProjectInEditor({ ...project, _isLiveInMemory: true } as unknown as Json);
      };
      switch (road) {
        case 'sign_in':
          return askSignIn(t('🔐 Vui lòng đăng nhập để áp dụng mẫu', '🔐 Please sign in to apply a template'), 0);
        case 'music_video': {
          // made before the reset, which closes the dialog that shows the master step and any failure
          if (!r.musicInput) throw new Error(MUSIC_INPUT_MISSING);
          const { createMusicVideoProject } = await import('@/music/project');
          const project = await createMusicVideoProject(r.musicInput as Parameters<typeof createMusicVideoProject>[0], (r.musicPreset || 'geometric-bauhaus') as never, r.prompt || 'Fennick Music Video', { onStep: r.onMusicStep });
          reset();
          return closeAndOpen({ ...project, user_id: latestUser.current?.uid });
        }
        case 'modern_motion':
          reset();
          return closeAndOpen(buildModernMotionProject(r));
        case 'learn_language':
          reset();
          return closeAndOpen(buildLanguageLearningProject(r));
        case 'news_short':
          reset();
          return closeAndOpen(buildNewsShortProject(r));
        case 'movie_short':
          reset();
          return closeAndOpen(buildMovieShortProject(r, t));
        case 'wizard':
          return prepareWizardFromTemplate(r, template, style, wizardFromTemplate);
        case 'cloud': {
          const veo = isVideoModelTemplate(template, flagged);
          const titleText = (r.prompt || template?.title_vi || template?.title_en || 'Commercial Motion Ads').trim();
          const w = wizard;
          await runCloudGeneration({
            status: veo ? t('Khởi tạo tác vụ Google VEO 3.1...', 'Initializing Google VEO 3.1 task...') : t('Đang khởi tạo hiệu ứng chuyển động...', 'Initializing motion graphics...'),
            waitStatus: veo
              ? t('Google VEO 3.1 đang kết xuất video điện ảnh 60fps...', 'Google VEO 3.1 is rendering 60fps cinematic video...')
              : t('Đang tạo hình ảnh & tính toán chuyển động AI...', 'Generating visuals & AI motion calculations...'),
            percentStep: 0.3,
            everyMs: 8_000,
            failure: t('Tạo video từ mẫu thất bại', 'Creating the video from the template failed'),
            signInAware: false,
            percentOf: (_a, _p, elapsed) => Math.min(95, Math.round(20 + (elapsed / 1000 / 60) * 70)),
            afterOpen: () => {
              setChosenTemplate(null);
              setGallery((g) => ({ ...g, open: false }));
            },
            ask: async () => {
              const service = await cloud();
              return veo
                ? service.generateVeoAdsAnimation({
                    template_id: template?.id || template?.template_id,
                    prompt: r.prompt || template?.title_vi || template?.title_en,
                    product_images: r.productImages ?? [],
                    aspect_ratio: r.aspectRatio || '9:16',
                    resolution: r.resolution || '720p',
                  })
                : service.generateScenes({
                    image_provider: w.imageProvider,
                    title: titleText.slice(0, 40),
                    prompt: titleText || 'Commercial Motion Ads',
                    visual_style: style,
                    aspect_ratio: r.aspectRatio || '9:16',
                    ...(r.bgmUrl ? { audio_url: r.bgmUrl } : {}),
                    duration_sec: r.durationSec || 15,
                    ...(r.productImages?.length ? { product_images: r.productImages } : {}),
                    hook_text: r.hookText,
                    cta_text: r.ctaText,
                    language_code: w.selectedLang,
                    ...(r.solidText ? { headline_solid: r.solidText } : {}),
                    ...(r.outlineText ? { headline_outline: r.outlineText } : {}),
                    ...(r.sloganText ? { sub_headline: r.sloganText } : {}),
                  });
            },
          });
          return;
        }
      }
    },
    [askSignIn, openProjectInEditor, prepareWizardFromTemplate, reset, runCloudGeneration, slots, t, wizard],
  );

  // ---- the catalogue cards
  const onHomeStyleCard = (id: string) => {
    if (id === 'apple_modern_motion') return setModernOpen(true);
    setGallery({ open: true, category: id });
  };
  const onWizardStyleCard = (id: string) => {
    if (id === 'music_video_studio' || id === 'music_video') {
      if (slots.musicVideoTemplate) setChosenTemplate(slots.musicVideoTemplate);
      return;
    }
    if (id === 'universal_claude_motion') return setChatOpen(true);
    if (id === 'apple_modern_motion') return setModernOpen(true);
    setGallery({ open: true, category: id });
  };

  const deleteRecent = async (p: RecentProject) => {
    if (!window.confirm(deletePrompt(p, t))) return;
    try {
      await (await cloud()).deleteProject(p.project_id);
      setRecent((list) => {
        const next = list.filter((x) => x.project_id !== p.project_id);
        storeRecent(next, [recentKey(userKey), GLOBAL_RECENT_KEY]);
        return next;
      });
    } catch (e) {
      window.alert((e instanceof Error && e.message) || t('❌ Không thể xóa dự án', '❌ Failed to delete project'));
    }
  };

  const backToGallery = () => {
    setChosenTemplate(null);
    setGallery((g) => ({ ...g, open: true }));
  };
  const { Gallery, TemplateDialog, CompactEditor } = slots;

  const exitWizard = () => {
    setView('home');
    setIsStudioOpen(false);
  };

  const dialogs = (
    <>
      {notice && (
        <div role="status" data-testid="tab-notice" className="fixed inset-x-0 bottom-6 z-[80] mx-auto flex w-fit items-center gap-3 rounded-full bg-slate-900 px-5 py-3 text-sm text-white shadow-xl">
          <span>{notice}</span>
          <button
            type="button"
            className="rounded-full bg-white px-3 py-1 font-semibold text-slate-900"
            onClick={() => {
              setNotice(null);
              setSignInOpen(true);
            }}
          >
            {t('Đăng nhập', 'Sign In')}
          </button>
        </div>
      )}
      {signInOpen && <SignInModal isOpen onClose={() => setSignInOpen(false)} />}
      <IntroVideoModal isOpen={introOpen} onClose={() => setIntroOpen(false)} />
      <AiDataConsentModal
        isOpen={!!consent}
        onAccept={() => {
          const pending = consent;
          setConsent(null);
          if (pending?.kind === 'empty') void createEmpty();
          else if (pending) {
            reset(pending.style, !pending.style);
            showWizardAt(pending.style, pending.style ? '2' : '1');
          }
        }}
        onDecline={() => setConsent(null)}
      />
      {toolsOpen && <VideoTools isOpen onClose={() => setToolsOpen(false)} onOpenInStudio={(p) => void openProjectInEditor(p as unknown as Json)} />}
      {modernOpen && (
        <ModernMotionSuiteWizard isOpen onClose={() => setModernOpen(false)} isVietnamese={isVietnamese} user={user} onOpenStudio={(p) => void openProjectInEditor(p as unknown as Json)} />
      )}
      {chatOpen && (
        <ClaudeMotionWizard isOpen onClose={() => setChatOpen(false)} isVietnamese={isVietnamese} onProjectCreated={(p) => void openProjectInEditor(p as unknown as Json)} />
      )}
      {Gallery && (
        <Gallery
          isOpen={gallery.open}
          onClose={() => setGallery((g) => ({ ...g, open: false }))}
          initialCategory={gallery.category}
          onBlankProject={startFromBlank}
          onSelectTemplate={(tpl) => {
            setGallery((g) => ({ ...g, open: false }));
            setChosenTemplate(tpl);
          }}
        />
      )}
      {chosenTemplate && TemplateDialog && (
        <TemplateDialog
          template={chosenTemplate}
          imageProvider={view === 'home' ? wizard.imageProvider : undefined}
          onImageProviderChange={view === 'home' ? (p) => setWizard((w) => ({ ...w, imageProvider: p })) : undefined}
          isOpen
          defaultAspectRatio={wizard.aspectRatio === '16:9' ? '16:9' : '9:16'}
          onBack={backToGallery}
          onClose={backToGallery}
          onApply={applyTemplate}
        />
      )}
      <BackgroundJobWidget
        isOpen={widget.open}
        isMinimized={widget.minimised}
        onToggleMinimize={() => setWidget((x) => ({ ...x, minimised: !x.minimised }))}
        statusMessage={widget.status}
        progressPercent={widget.percent}
        remainingSeconds={widget.remaining}
        projectTitle={wizard.prompt.slice(0, 30)}
        visualStyle={wizard.visualStyle}
        onCancel={cancelGeneration}
        error={widget.error}
      />
    </>
  );

  if (openProject) {
    return (
      <div data-tab-page="video" data-testid="ai-video-editor">
        <StudioErrorBoundary key={openProject.project_id} onReset={closeEditor}>
          {compact && CompactEditor ? (
            <CompactEditor project={openProject} onBack={closeEditor} />
          ) : (
            <AIVideoEditorStudio
              key={openProject.project_id}
              projectId={openProject.project_id}
              projectData={openProject}
              audioSrc={openProject.audio_url}
              style={openProject.visual_style}
              onBack={closeEditor}
              onProjectCreated={(id) => void openProjectInEditor(id)}
            />
          )}
        </StudioErrorBoundary>
        {dialogs}
      </div>
    );
  }

  return (
    <div data-tab-page="video">
      {view === 'studio' ? (
        <AiVideoWizard
          state={wizard}
          setState={setWizard}
          user={user}
          askSignIn={askSignIn}
          later={later}
          alive={alive}
          onExit={exitWizard}
          onStyleCard={onWizardStyleCard}
          onEmptyProject={emptyProject}
          onOpenProject={(p) => void openProjectInEditor(p as unknown as Json)}
          onNewVideo={() => {
            reset();
            setWizard((w) => ({ ...w, step: '1' }));
            setView('studio');
            setIsStudioOpen(true);
          }}
          runCloudGeneration={runCloudGeneration}
          completeInPage={(p) => {
            setWizard((w) => ({ ...w, createdProject: null, isCreatingProject: true }));
            setWidget({ open: true, minimised: false, status: t('Đang tạo bố cục bản tin thời sự 60s...', 'Building News 60s broadcast layout...'), percent: 15, remaining: 600, error: null });
            complete(p, 500);
          }}
        />
      ) : (
        <HomeView
          recent={recent}
          dialogOpen={gallery.open || toolsOpen || modernOpen || chatOpen}
          onStartWizard={() => startWizard()}
          onOpenGallery={(category) => setGallery({ open: true, category })}
          onOpenVideoTools={() => setToolsOpen(true)}
          onViewAll={() => setActiveTab('library')}
          onOpenProject={(p) => void openProjectInEditor(p.project_id)}
          onDeleteProject={(p) => void deleteRecent(p)}
          onStyleCard={onHomeStyleCard}
        />
      )}
      {dialogs}
    </div>
  );
}
