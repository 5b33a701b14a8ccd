'use client';
// The library tab: the signed-in user's cloud projects and files, shown from
// the cache first, and the entry to the music library.
import { useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { AppShellFrame } from '@/app-frame/AppShellFrame';
import { SignInModal } from '@/account/SignInModal';
import { useTessalyAuth } from '@/account/TessalyAuthProvider';
import { LibraryCache, libraryClient, formatFileSize, type LibraryCategory, type LibraryFile } from '@/cloud/library';
import { fennickService } from '@/cloud/service';
import { saveMediaFileAs } from '@/desktop/save-media';
import { usePageEvent } from '@/events/hooks';
import { latestGate } from '@/cloud/latest-gate';
import { Modal } from '@/ui/Modal';
import { Button } from '@/ui/controls';
import { Loader2, Music, Play, Trash2, X } from '@/ui/icons';
import {
  CATEGORY_LABELS,
  FILE_PAGE,
  PROJECT_PAGE,
  RECENT_COUNT,
  UPLOAD_MAX_BYTES,
  appendProjects,
  durationText,
  fileId,
  filesAfterListing,
  listingSince,
  projectCover,
  projectTitle,
  readCachedProjects,
  sceneCount,
  storeProjects,
  stripCover,
  styleLabel,
  withoutProject,
  type Project,
} from './rules';
import type { MusicBrowserProps } from './music-slot';

export interface LibraryTabProps {
  onOpenProject?: (projectId: string) => void;
  onUseAudioInVideo?: (audioUrl: string, audioName: string) => void;
  /** The music library browser; without one the card stays closed. */
  MusicBrowser?: ComponentType<MusicBrowserProps> | null;
}

const CATEGORIES: LibraryCategory[] = ['projects', 'images', 'videos', 'audio'];
const errorText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);
const projectList = (answer: unknown): Project[] | null => {
  const list = answer && typeof answer === 'object' ? (answer as { projects?: unknown }).projects : null;
  return Array.isArray(list) ? (list as Project[]) : null;
};

export function LibraryTab({ onOpenProject, onUseAudioInVideo, MusicBrowser }: LibraryTabProps) {
  const { t } = useLanguage();
  const { user } = useTessalyAuth();
  const userKey = user?.uid ?? 'guest';
  const [category, setCategory] = useState<LibraryCategory>('projects');
  const [projects, setProjects] = useState<Project[]>([]);
  const [total, setTotal] = useState(0);
  const [hasMore, setHasMore] = useState(false);
  const [files, setFiles] = useState<LibraryFile[]>([]);
  const [loading, setLoading] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [playing, setPlaying] = useState<string | null>(null);
  const [previewing, setPreviewing] = useState<LibraryFile | null>(null);
  const [musicOpen, setMusicOpen] = useState(false);
  const [signInOpen, setSignInOpen] = useState(false);
  const audio = useRef<HTMLAudioElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const gate = useRef(latestGate());
  const loadingMoreRef = useRef(false);

  // Only the newest load writes what is shown; every answer still fills the
  // cache of its own user and category.
  const load = useCallback(
    async (cat: LibraryCategory, force: boolean) => {
      if (!user) return;
      const ticket = gate.current.begin();
      const latest = () => gate.current.isLatest(ticket);
      let shown = false;
      if (cat === 'projects') {
        const cached = readCachedProjects(userKey);
        if (cached) {
          setProjects(cached);
          shown = true;
        }
      } else {
        setFiles([]);
        const cached = LibraryCache.getCachedFiles(userKey, cat).files;
        if (cached.length) {
          setFiles(cached);
          shown = true;
        }
      }
      setLoading(!shown);
      try {
        if (cat === 'projects') {
          const answer = await fennickService.listProjects(PROJECT_PAGE, 0);
          const list = projectList(answer);
          if (list) {
            storeProjects(userKey, list);
            if (latest()) {
              setProjects(list);
              setTotal(typeof answer.total === 'number' ? answer.total : list.length);
              setHasMore(answer.has_more === true);
            }
          }
        } else {
          const { files: cached, lastSync } = LibraryCache.getCachedFiles(userKey, cat);
          const since = listingSince(cached, lastSync, force);
          const answer = await libraryClient.list({ category: cat, limit: FILE_PAGE, offset: 0, since });
          const next = filesAfterListing(cached, answer, since);
          if (next) {
            LibraryCache.setCachedFiles(userKey, cat, next);
            if (latest()) setFiles(next);
          }
        }
      } catch (e) {
        console.error('Failed to sync library data:', e);
      } finally {
        if (latest()) setLoading(false);
      }
    },
    [user, userKey],
  );

  useEffect(() => {
    void load(category, false);
  }, [load, category]);
  useEffect(() => {
    const g = gate.current;
    return () => g.drop();
  }, []);

  useEffect(
    () =>
      LibraryCache.onLibraryUpdated(({ category: changed }) => {
        if (!changed || changed === 'all' || changed === category) void load(category, true);
      }),
    [load, category],
  );

  usePageEvent('fennick:refresh-projects', (detail) => {
    const id = detail?.deletedProjectId;
    if (id) {
      setProjects((list) => list.filter((p) => p.project_id !== id));
      setTotal((n) => Math.max(0, n - 1));
    } else if (category === 'projects') void load('projects', true);
  });

  const loadMore = async () => {
    if (!hasMore || loadingMoreRef.current) return;
    loadingMoreRef.current = true;
    setLoadingMore(true);
    try {
      const answer = await fennickService.listProjects(PROJECT_PAGE, projects.length);
      const more = projectList(answer) ?? [];
      if (!more.length) setHasMore(false);
      else {
        setProjects((list) => appendProjects(list, more));
        setHasMore(answer.has_more === true);
        if (typeof answer.total === 'number') setTotal(answer.total);
      }
    } catch (e) {
      console.error('Failed to load more projects:', e);
    } finally {
      loadingMoreRef.current = false;
      setLoadingMore(false);
    }
  };

  const open = (id: string) => {
    if (onOpenProject) onOpenProject(id);
    else window.location.assign('/?tab=video&projectId=' + encodeURIComponent(id));
  };

  const deleteProject = async (p: Project) => {
    const name = String(p.title || p.project_id);
    if (!window.confirm(t('Xóa vĩnh viễn dự án "' + name + '" (bao gồm toàn bộ files và dữ liệu)?', 'Permanently delete project "' + name + '" and all its media files?'))) return;
    try {
      await fennickService.deleteProject(p.project_id);
      const next = withoutProject(projects, total, p.project_id);
      setProjects(next.projects);
      setTotal(next.total);
      storeProjects(userKey, next.projects);
    } catch (e) {
      window.alert(errorText(e, t('❌ Không thể xóa dự án', '❌ Failed to delete project')));
    }
  };

  const upload = async (file: File | undefined) => {
    if (!file) return;
    try {
      if (file.size > UPLOAD_MAX_BYTES) return void window.alert(t('❌ File quá lớn (tối đa 100MB)', '❌ File too large (max 100MB)'));
      setUploading(true);
      await libraryClient.upload(file);
      window.alert(t('✅ Tải file lên thư viện thành công!', '✅ Uploaded successfully!'));
      void load(category, false);
    } catch (e) {
      window.alert(errorText(e, t('❌ Tải file thất bại', '❌ Upload failed')));
    } finally {
      setUploading(false);
      if (picker.current) picker.current.value = '';
    }
  };

  const deleteFile = async (f: LibraryFile) => {
    if (!window.confirm(t('Xóa file "' + String(f.filename ?? '') + '"?', 'Delete "' + String(f.filename ?? '') + '"?'))) return;
    try {
      await libraryClient.remove(fileId(f));
      const rest = files.filter((x) => fileId(x) !== fileId(f));
      setFiles(rest);
      LibraryCache.setCachedFiles(userKey, category, rest);
      LibraryCache.notifyLibraryUpdated(category);
    } catch {
      window.alert(t('❌ Không thể xóa file', '❌ Failed to delete'));
    }
  };

  const togglePlay = (f: LibraryFile) => {
    const el = audio.current;
    if (!el) return;
    const id = fileId(f);
    if (playing === id) {
      el.pause();
      setPlaying(null);
      return;
    }
    el.src = String(f.file_url ?? '');
    setPlaying(id);
    el.play().catch(() => setPlaying(null));
  };

  const recent = projects.slice(0, RECENT_COUNT);
  const list = category === 'projects' ? projects : files;

  return (
    <div data-tab-page="library">
      <AppShellFrame className="min-h-[calc(100vh-4rem)]">
        <button
          type="button"
          onClick={() => setMusicOpen(true)}
          className="flex w-full items-center gap-4 rounded-2xl border border-white/15 bg-white/10 p-4 text-left text-white transition hover:bg-white/15"
        >
          <span className="flex h-12 w-12 items-center justify-center rounded-xl bg-gradient-to-br from-orange-500 to-fuchsia-600">
            <Music className="h-6 w-6" />
          </span>
          <span>
            <span className="block text-lg font-bold">Sound & Music Library</span>
            <span className="block text-sm text-white/70">{t('Nhạc miễn phí bản quyền từ Fennick AI', 'Free-to-use music from Fennick AI')}</span>
          </span>
        </button>

        {user && recent.length > 0 && (
          <section className="mt-6" data-testid="recent-strip">
            <div className="flex items-center justify-between text-white">
              <h2 className="text-lg font-bold">{t('Dự Án Gần Đây', 'Recent Projects')}</h2>
              <button type="button" className="text-sm font-semibold text-white/70 hover:text-white" onClick={() => setCategory('projects')}>
                {t('Xem tất cả', 'View all')}
              </button>
            </div>
            <div className="mt-3 flex gap-3 overflow-x-auto pb-2">
              {recent.map((p) => {
                const cover = stripCover(p);
                return (
                  <button
                    key={p.project_id}
                    type="button"
                    onClick={() => open(p.project_id)}
                    data-project-id={p.project_id}
                    className="relative h-28 w-44 shrink-0 overflow-hidden rounded-xl bg-slate-800 bg-cover bg-center text-left text-white"
                    style={cover ? { backgroundImage: `url("${cover}")` } : undefined}
                  >
                    <span className="absolute left-2 top-2 rounded bg-black/60 px-1.5 text-[10px] font-bold">{styleLabel(p.visual_style)}</span>
                    <span className="absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/80 p-2">
                      <span className="block truncate text-xs font-bold">{projectTitle(p)}</span>
                      <span className="text-[10px] text-white/70">{durationText(p)}</span>
                    </span>
                  </button>
                );
              })}
            </div>
          </section>
        )}

        <div className="mt-6 flex flex-wrap items-center gap-2" role="tablist">
          {CATEGORIES.map((c) => (
            <button
              key={c}
              type="button"
              role="tab"
              aria-selected={c === category}
              onClick={() => setCategory(c)}
              className={`rounded-xl px-4 py-2 text-sm font-bold transition ${c === category ? 'bg-white text-slate-900' : 'bg-white/10 text-white hover:bg-white/20'}`}
            >
              {t(CATEGORY_LABELS[c][0], CATEGORY_LABELS[c][1])}
            </button>
          ))}
          <Button size="sm" variant="overlay" className="ml-auto" disabled={uploading || !user} onClick={() => picker.current?.click()}>
            {uploading ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : null}↑ Upload
          </Button>
          <input ref={picker} type="file" hidden accept="image/*,video/*,audio/*" data-testid="library-upload" onChange={(e) => void upload(e.target.files?.[0])} />
        </div>

        <div className="mt-4">
          {!user ? (
            <div className="rounded-2xl bg-white/10 p-8 text-center text-white">
              <p className="text-lg font-bold">{t('Vui lòng đăng nhập', 'Please sign in')}</p>
              <p className="mt-1 text-sm text-white/70">
                {t(
                  'Đăng nhập để xem, lưu trữ và đồng bộ hóa tất cả dự án video AI và tài nguyên đám mây của bạn.',
                  'Sign in to access, manage, and sync all your AI video projects and cloud assets.',
                )}
              </p>
              <Button variant="primary" className="mt-4" onClick={() => setSignInOpen(true)}>
                {t('Đăng Nhập Ngay', 'Sign In Now')}
              </Button>
            </div>
          ) : loading && list.length === 0 ? (
            <div className="flex items-center justify-center gap-2 p-10 text-white/80" data-testid="library-loading">
              <Loader2 className="h-5 w-5 animate-spin" />
              {t('Đang tải danh sách...', 'Loading assets...')}
            </div>
          ) : category === 'projects' ? (
            projects.length === 0 ? (
              <Empty title={t('Chưa có dự án nào', 'No projects yet')} line={t('Hãy chuyển sang tab "Studio" để tạo video đầu tiên!', 'Go to "Studio" tab to create your first video!')} />
            ) : (
              <>
                <div className="grid grid-cols-2 gap-4" data-testid="project-grid">
                  {projects.map((p) => (
                    <ProjectCard key={p.project_id} project={p} onOpen={() => open(p.project_id)} onDelete={() => void deleteProject(p)} />
                  ))}
                </div>
                {hasMore && (
                  <Button className="mt-4" block variant="overlay" disabled={loadingMore} onClick={() => void loadMore()}>
                    {loadingMore
                      ? t('Đang tải thêm 10 dự án...', 'Loading 10 more projects...')
                      : t('Xem thêm 10 dự án tiếp theo', 'Load next 10 projects') + ' (' + projects.length + ' / ' + (total || projects.length) + ')'}
                  </Button>
                )}
              </>
            )
          ) : files.length === 0 ? (
            <Empty title={t('Chưa có file nào', 'No assets yet')} line={t('Nhấn nút ↑ Upload để thêm file vào thư viện.', 'Tap ↑ Upload to add files to library.')} />
          ) : (
            <div className={`grid gap-3 ${category === 'audio' ? 'grid-cols-1' : 'grid-cols-2'}`} data-testid="file-grid">
              {files.map((f) => (
                <FileCard
                  key={fileId(f)}
                  file={f}
                  category={category}
                  playing={playing === fileId(f)}
                  onPlay={() => togglePlay(f)}
                  onUse={onUseAudioInVideo ? () => onUseAudioInVideo(String(f.file_url ?? ''), String(f.filename ?? '')) : undefined}
                  onPreview={() => setPreviewing(f)}
                  onDelete={() => void deleteFile(f)}
                />
              ))}
            </div>
          )}
        </div>
      </AppShellFrame>

      <audio ref={audio} hidden data-testid="library-audio" onEnded={() => setPlaying(null)} onError={() => setPlaying(null)} />
      <PreviewDialog file={previewing} category={category} onClose={() => setPreviewing(null)} />
      {MusicBrowser && <MusicBrowser isOpen={musicOpen} onClose={() => setMusicOpen(false)} onSelectTrackForVideo={onUseAudioInVideo} />}
      <SignInModal isOpen={signInOpen} onClose={() => setSignInOpen(false)} />
    </div>
  );
}

function Empty({ title, line }: { title: string; line: string }) {
  return (
    <div className="rounded-2xl bg-white/10 p-8 text-center text-white">
      <p className="font-bold">{title}</p>
      <p className="mt-1 text-sm text-white/70">{line}</p>
    </div>
  );
}

function ProjectCard({ project: p, onOpen, onDelete }: { project: Project; onOpen: () => void; onDelete: () => void }) {
  const { t } = useLanguage();
  const cover = projectCover(p);
  const [broken, setBroken] = useState(false);
  const mp4 = typeof p.mp4_url === 'string' && p.mp4_url ? p.mp4_url : null;
  return (
    <div className="group overflow-hidden rounded-2xl border border-white/10 bg-white/5 text-white" data-project-id={p.project_id}>
      <button type="button" onClick={onOpen} className="relative block aspect-video w-full bg-slate-800">
        {cover && !broken ? (
          <img src={cover} alt="" onError={() => setBroken(true)} className="h-full w-full object-cover" data-testid="project-cover" />
        ) : (
          <span className="flex h-full items-center justify-center text-2xl font-black text-white/30">Fennick</span>
        )}
        <span className="absolute left-2 top-2 rounded bg-black/60 px-1.5 text-[10px] font-bold">{styleLabel(p.visual_style)}</span>
        <span className="absolute inset-0 hidden items-center justify-center bg-black/40 font-bold group-hover:flex">{t('Mở', 'Open')}</span>
      </button>
      <div className="p-3">
        <p className="truncate font-bold">{projectTitle(p)}</p>
        <p className="text-xs text-white/60">
          {sceneCount(p)} scenes · {durationText(p)}
        </p>
        <div className="mt-2 flex gap-2">
          <Button size="sm" variant="overlay" onClick={onOpen}>
            {t('Biên Tập', 'Edit')}
          </Button>
          {mp4 && (
            <Button size="sm" variant="overlay" title={t('Tải / Lưu Video MP4', 'Save MP4')} onClick={() => void saveMediaFileAs(mp4, 'Fennick_' + p.project_id.slice(0, 8) + '.mp4')}>
              MP4
            </Button>
          )}
          <Button size="sm" variant="danger" aria-label={t('Xóa dự án', 'Delete')} title={t('Xóa dự án', 'Delete')} onClick={onDelete} icon={Trash2} />
        </div>
      </div>
    </div>
  );
}

interface FileCardProps {
  file: LibraryFile;
  category: LibraryCategory;
  playing: boolean;
  onPlay: () => void;
  onUse?: () => void;
  onPreview: () => void;
  onDelete: () => void;
}

function FileCard({ file: f, category, playing, onPlay, onUse, onPreview, onDelete }: FileCardProps) {
  const { t } = useLanguage();
  const name = String(f.filename ?? '');
  const date = f.uploaded_at ? new Date(String(f.uploaded_at)).toLocaleDateString() : '';
  const meta = formatFileSize(f.file_size) + (date ? ' · ' + date : '');
  const del = <Button size="sm" variant="danger" aria-label={t('Xóa', 'Delete') + ' ' + name} onClick={onDelete} icon={Trash2} />;
  if (category === 'audio')
    return (
      <div className="flex items-center gap-3 rounded-xl bg-white/10 p-3 text-white" data-file-id={fileId(f)}>
        <Button size="sm" variant="overlay" aria-label={(playing ? 'Pause ' : 'Play ') + name} aria-pressed={playing} onClick={onPlay}>
          {playing ? '❚❚' : '▶'}
        </Button>
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-bold">{name}</p>
          <p className="text-xs text-white/60">{meta}</p>
        </div>
        {onUse && (
          <Button size="sm" variant="accent" onClick={onUse}>
            {t('Dùng', 'Use')}
          </Button>
        )}
        {del}
      </div>
    );
  return (
    <div className="overflow-hidden rounded-xl bg-white/10 text-white" data-file-id={fileId(f)}>
      <button type="button" onClick={onPreview} aria-label={name} className="flex aspect-video w-full items-center justify-center bg-black/30">
        {category === 'images' ? <img src={String(f.file_url ?? '')} alt={name} className="h-full w-full object-cover" /> : <Play className="h-8 w-8" />}
      </button>
      <div className="p-2">
        <p className="truncate text-sm font-bold">{name}</p>
        <p className="text-xs text-white/60">{meta}</p>
        <div className="mt-1 flex items-center gap-2">
          <a href={String(f.file_url ?? '')} download={name} className="text-xs font-semibold underline">
            {t('Tải Về', 'Download')}
          </a>
          {del}
        </div>
      </div>
    </div>
  );
}

function PreviewDialog({ file, category, onClose }: { file: LibraryFile | null; category: LibraryCategory; onClose: () => void }) {
  const { t } = useLanguage();
  const url = String(file?.file_url ?? '');
  const name = String(file?.filename ?? '');
  return (
    <Modal isOpen={!!file} onClose={onClose} className="w-full max-w-3xl rounded-2xl bg-white p-4 dark:bg-slate-900">
      <div className="flex items-center justify-between">
        <p className="truncate font-bold">{name}</p>
        <button type="button" aria-label={t('Đóng', 'Close')} onClick={onClose}>
          <X className="h-5 w-5" />
        </button>
      </div>
      <div className="mt-3">
        {category === 'images' && <img src={url} alt={name} className="max-h-[70vh] w-full object-contain" />}
        {category === 'videos' && <video src={url} controls autoPlay playsInline preload="auto" className="max-h-[70vh] w-full" />}
        {category === 'audio' && <audio src={url} controls autoPlay className="w-full" />}
      </div>
      <div className="mt-3 flex items-center justify-between text-sm">
        <span>{formatFileSize(file?.file_size)}</span>
        <Button size="sm" variant="primary" onClick={() => void saveMediaFileAs(url, name)}>
          {t('Tải / Lưu File', 'Save / Share File')}
        </Button>
      </div>
    </Modal>
  );
}
