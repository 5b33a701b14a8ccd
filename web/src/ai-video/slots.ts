// Screens of the template catalogue and the compact editor reach the tab
// through these places; a missing one shows nothing.
import type { ComponentType } from 'react';
import type { MotionProject } from '@/project/types';
import type { TemplateApplyRequest, TemplateRecord } from './templates';

export interface GallerySlotProps {
  isOpen: boolean;
  onClose: () => void;
  initialCategory: string;
  onBlankProject: (styleId: string) => void;
  onSelectTemplate: (template: TemplateRecord) => void;
}

export interface TemplateDialogSlotProps {
  template: TemplateRecord;
  imageProvider?: string;
  onImageProviderChange?: (provider: string) => void;
  isOpen: boolean;
  defaultAspectRatio: '16:9' | '9:16';
  onBack: () => void;
  onClose: () => void;
  /** Throws what the dialog should show as its error. */
  onApply: (request: TemplateApplyRequest) => Promise<void>;
}

export interface AiVideoTabSlots {
  Gallery?: ComponentType<GallerySlotProps>;
  TemplateDialog?: ComponentType<TemplateDialogSlotProps>;
  CompactEditor?: ComponentType<{ project: MotionProject; onBack: () => void }>;
  /** Hands the cloud's template list to the catalogue. */
  setCatalogueTemplates?: (templates: unknown[]) => void;
  /** Whether the catalogue flags a template as made by the video model. */
  isVideoModelTemplate?: (template: TemplateRecord) => boolean;
  /** The music-video template the wizard's music card opens the dialog on. */
  musicVideoTemplate?: TemplateRecord;
}
