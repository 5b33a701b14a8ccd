'use client';
// The tab's home: the hero with its start line, three cards, the recent
// strip and the style catalogue.
import { useRef, useState } from 'react';
import { AppShellFrame } from '@/app-frame/AppShellFrame';
import { useLanguage } from '@/app-frame/AppProvider';
import { STUDIO_TABS } from '@/app-frame/StudioTopNav';
import { cardClip, cardCover, cardLength, cardStyle, cardTitle, isEmptyProject, type RecentProject } from './cards';
import { StyleCatalogue } from './StyleCatalogue';

export interface HomeViewProps {
  recent: RecentProject[];
  /** Any of the gallery, the video tools and the two creation dialogs is open: no delete buttons. */
  dialogOpen: boolean;
  onStartWizard: () => void;
  onOpenGallery: (category: string) => void;
  onOpenVideoTools: () => void;
  onViewAll: () => void;
  onOpenProject: (p: RecentProject) => void;
  onDeleteProject: (p: RecentProject) => void;
  onStyleCard: (styleId: string) => void;
}

function ProjectCard({ p, canDelete, onOpen, onDelete }: { p: RecentProject; canDelete: boolean; onOpen: () => void; onDelete: () => void }) {
  const { t } = useLanguage();
  const [hovered, setHovered] = useState(false);
  const video = useRef<HTMLVideoElement | null>(null);
  const cover = cardCover(p);
  const clip = cardClip(p);
  const empty = isEmptyProject(p);
  const enter = () => {
    setHovered(true);
    video.current?.play().catch(() => {});
  };
  const leave = () => {
    setHovered(false);
    video.current?.pause();
  };
  return (
    <div
      data-project-id={p.project_id}
      role="button"
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={(e) => e.key === 'Enter' && onOpen()}
      onMouseEnter={enter}
      onMouseLeave={leave}
      className="group relative w-48 shrink-0 cursor-pointer overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-sm transition hover:-translate-y-0.5 hover:shadow-lg dark:border-white/10 dark:bg-white/5"
    >
      <div className="relative aspect-[9/12] bg-slate-900">
        {cover && <img src={cover} alt="" className="absolute inset-0 h-full w-full object-cover" data-testid="card-cover" />}
        {clip && (
          <video
            ref={video}
            src={clip + (cover ? '' : '#t=0.1')}
            muted
            loop
            playsInline
            preload="metadata"
            data-testid="card-clip"
            className={`absolute inset-0 h-full w-full object-cover ${cover && !hovered ? 'opacity-0' : 'opacity-100'}`}
          />
        )}
        {empty && <span className="absolute left-2 top-2 rounded bg-slate-700 px-2 py-0.5 text-xs font-bold text-white">Trống</span>}
        <span className="absolute bottom-2 right-2 rounded bg-black/60 px-1.5 py-0.5 text-xs text-white">{cardLength(p)}</span>
        {canDelete && hovered && (
          <button
            type="button"
            title={t('Xóa dự án', 'Delete project')}
            aria-label={t('Xóa dự án', 'Delete project')}
            onClick={(e) => {
              e.stopPropagation();
              onDelete();
            }}
            className="absolute right-2 top-2 rounded-full bg-red-600 px-2 py-1 text-xs text-white hover:bg-red-500"
          >
            ✕
          </button>
        )}
      </div>
      <div className="p-3">
        <div className="text-[11px] font-semibold uppercase text-violet-600 dark:text-violet-300">{cardStyle(p)}</div>
        <div className="line-clamp-2 text-sm font-semibold text-slate-800 dark:text-white">{cardTitle(p)}</div>
      </div>
    </div>
  );
}

const videoTab = STUDIO_TABS.find((e) => e.id === 'video')!;

export function HomeView(props: HomeViewProps) {
  const { t } = useLanguage();
  const cards = [
    { vi: 'Tạo Video Mới', en: 'New Project', subVi: 'Luồng 4 bước chuẩn AI', subEn: '4-step standard AI workflow', run: props.onStartWizard },
    { vi: 'Mẫu Dựng Sẵn', en: 'Templates', subVi: 'Khám phá kho mẫu', subEn: 'Explore templates', run: () => props.onOpenGallery('all') },
    { vi: 'Tiện Ích Video', en: 'Video Tools', subVi: 'Cắt, nén, ghép, tách âm', subEn: 'Crop, trim, compress, audio', run: props.onOpenVideoTools },
  ];
  return (
    <div data-testid="ai-video-home" className="pb-16">
      <AppShellFrame>
        <h1 className="mb-4 text-4xl font-extrabold tracking-tight text-white drop-shadow-sm sm:text-5xl">{t(videoTab.vi, videoTab.en)}</h1>
        <button
          type="button"
          onClick={props.onStartWizard}
          className="flex w-full max-w-xl items-center justify-between rounded-2xl border border-white/15 bg-white/10 px-5 py-4 text-left text-white hover:bg-white/15"
        >
          <span className="text-lg font-semibold">{t('Tạo video từ ý tưởng', 'Create videos from ideas')}</span>
          <span className="rounded-full bg-white px-4 py-1.5 text-sm font-bold text-slate-900">{t('Bắt đầu', 'Get started')}</span>
        </button>
      </AppShellFrame>
      <div className="mx-auto max-w-6xl px-6">
        <div className="mt-6 grid gap-4 sm:grid-cols-3">
          {cards.map((c) => (
            <button
              key={c.en}
              type="button"
              onClick={c.run}
              className="rounded-2xl border border-slate-200 bg-white p-5 text-left shadow-sm hover:shadow-md dark:border-white/10 dark:bg-white/5"
            >
              <div className="text-lg font-bold text-slate-900 dark:text-white">{t(c.vi, c.en)}</div>
              <div className="text-sm text-slate-500 dark:text-slate-400">{t(c.subVi, c.subEn)}</div>
            </button>
          ))}
        </div>
        <section className="mt-10">
          <div className="flex items-center justify-between">
            <h2 className="text-xl font-bold text-slate-900 dark:text-white">{t('Dự Án Gần Đây', 'Recent Projects')}</h2>
            {props.recent.length > 0 && (
              <button type="button" onClick={props.onViewAll} className="text-sm font-semibold text-violet-600 dark:text-violet-300">
                {t('Xem tất cả', 'View all')}
              </button>
            )}
          </div>
          {props.recent.length ? (
            <div data-testid="recent-strip" className="mt-4 flex gap-4 overflow-x-auto pb-2">
              {props.recent.map((p) => (
                <ProjectCard key={p.project_id} p={p} canDelete={!props.dialogOpen} onOpen={() => props.onOpenProject(p)} onDelete={() => props.onDeleteProject(p)} />
              ))}
            </div>
          ) : (
            <div className="mt-4 rounded-2xl border border-dashed border-slate-300 p-8 text-center dark:border-white/15">
              <p className="text-slate-500 dark:text-slate-400">{t('Chưa có dự án nào gần đây', 'No recent projects yet')}</p>
              <button type="button" onClick={props.onStartWizard} className="mt-2 text-sm font-semibold text-violet-600 dark:text-violet-300">
                {t('Tạo video đầu tiên ngay', 'Create your first video')}
              </button>
            </div>
          )}
        </section>
        <StyleCatalogue onCard={props.onStyleCard} />
      </div>
    </div>
  );
}
