'use client';
// The tab's catalogue screens: the template gallery, the template dialog and
// the compact editor, each fetched the first time it shows.
import { Suspense, lazy } from 'react';
import type { TemplateRecord as CatalogueRecord } from '@/templates/catalog';
import { BuiltInTemplates, isVideoModelTemplate, setCloudTemplates } from '@/templates/catalog';
import type { AiVideoTabSlots, GallerySlotProps, TemplateDialogSlotProps } from './slots';
import type { TemplateApplyRequest, TemplateRecord } from './templates';
import type { MotionProject } from '@/project/types';

const TemplateBrowser = lazy(() => import('@/templates/TemplateBrowser').then((m) => ({ default: m.TemplateBrowser })));
const TemplateWizard = lazy(() => import('@/templates/TemplateWizard').then((m) => ({ default: m.TemplateWizard })));
const ProjectEditor = lazy(() => import('@/compact-editor/ProjectEditor').then((m) => ({ default: m.ProjectEditor })));

// The tab keys templates by `id`; catalogue records may carry only `template_id`.
const asTabRecord = (t: CatalogueRecord): TemplateRecord => ({ ...t, id: String(t.id ?? t.template_id ?? '') });

function Gallery({ isOpen, onClose, initialCategory, onBlankProject, onSelectTemplate }: GallerySlotProps) {
  if (!isOpen) return null;
  return (
    <Suspense fallback={null}>
      <TemplateBrowser
        isOpen
        onClose={onClose}
        initialCategory={initialCategory}
        onCreateBlankProject={onBlankProject}
        onSelectTemplate={(t) => onSelectTemplate(asTabRecord(t))}
      />
    </Suspense>
  );
}

function TemplateDialog(p: TemplateDialogSlotProps) {
  if (!p.isOpen) return null;
  return (
    <Suspense fallback={null}>
      <TemplateWizard
        template={p.template}
        imageProvider={p.imageProvider}
        onChangeImageProvider={p.onImageProviderChange}
        isOpen
        onClose={p.onClose}
        onBack={p.onBack}
        defaultAspectRatio={p.defaultAspectRatio}
        onApply={(request) => p.onApply(request as TemplateApplyRequest)}
      />
    </Suspense>
  );
}

function CompactEditor({ project, onBack }: { project: MotionProject; onBack: () => void }) {
  return (
    <Suspense fallback={null}>
      <ProjectEditor project={project} onBack={onBack} />
    </Suspense>
  );
}

const musicRecord = BuiltInTemplates.find((t) => (t.id ?? t.template_id) === 'music_video_studio');

export const catalogueSlots: AiVideoTabSlots = {
  Gallery,
  TemplateDialog,
  CompactEditor,
  setCatalogueTemplates: setCloudTemplates,
  isVideoModelTemplate: (t) => isVideoModelTemplate(t as CatalogueRecord),
  musicVideoTemplate: musicRecord ? asTabRecord(musicRecord) : undefined,
};
