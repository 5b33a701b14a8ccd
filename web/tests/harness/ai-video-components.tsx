// The AI video tab inside the account provider, with stand-ins for the
// screens that reach it through its slots (gallery, template dialog, compact
// editor) so a test can drive their actions.
import { useState } from 'react';
import { AiVideoTab } from '@/ai-video/AiVideoTab';
import type { GallerySlotProps, TemplateDialogSlotProps } from '@/ai-video/slots';
import type { TemplateApplyRequest } from '@/ai-video/templates';
import { SignedIn } from './account-components';

function GalleryStandIn({ isOpen, initialCategory, onBlankProject, onSelectTemplate, onClose }: GallerySlotProps) {
  if (!isOpen) return null;
  return (
    <div role="dialog" aria-label="gallery" data-category={initialCategory}>
      <button type="button" onClick={() => onBlankProject('vox_collage')}>
        blank vox
      </button>
      <button type="button" onClick={() => onSelectTemplate({ id: 'wb1', visual_style: 'whiteboard_stream_hand', default_params: { script: 'Kịch bản mẫu' } })}>
        pick whiteboard
      </button>
      <button type="button" onClick={() => onSelectTemplate({ id: 'promo_x', visual_style: 'promo_unknown', title_vi: 'Mẫu quảng cáo' })}>
        pick cloud
      </button>
      <button
        type="button"
        onClick={() => onSelectTemplate({ id: 'animation_ads_x', template_id: 'animation_ads_x', visual_style: 'animation_ads_image_veo', title_vi: 'Hoạt ảnh quảng cáo' })}
      >
        pick veo
      </button>
      <button type="button" onClick={() => onSelectTemplate({ id: 'music_video_studio' })}>
        pick music
      </button>
      <button type="button" onClick={onClose}>
        close gallery
      </button>
    </div>
  );
}

function TemplateDialogStandIn({ template, onApply, onClose }: TemplateDialogSlotProps) {
  const [error, setError] = useState('');
  const [attempts, setAttempts] = useState(0);
  const tryApply = (r: TemplateApplyRequest) => {
    setAttempts((n) => n + 1);
    setError('');
    onApply(r).catch((e: Error) => setError(e.message));
  };
  const request: TemplateApplyRequest = template.id === 'promo_x' || template.id === 'animation_ads_x' ? { template, productImages: ['https://cdn.example/p.png'] } : { template };
  return (
    <div role="dialog" aria-label="template dialog" data-template={template.id}>
      <button type="button" onClick={() => tryApply(request)}>
        apply
      </button>
      {/* a prepared song the music video cannot be made from: its making fails */}
      <button type="button" onClick={() => tryApply({ template, musicInput: { audio: { duration: 8 }, lyrics: { lines: [] } } })}>
        undecoded song
      </button>
      <button type="button" onClick={onClose}>
        close template
      </button>
      {error && (
        <p data-testid="template-error" data-attempt={attempts}>
          {error}
        </p>
      )}
    </div>
  );
}

function CompactStandIn({ project, onBack }: { project: { project_id: string }; onBack: () => void }) {
  return (
    <div data-testid="compact-editor">
      {project.project_id}
      <button type="button" onClick={onBack}>
        back from editor
      </button>
    </div>
  );
}

export function AuthAiVideoTab({ signInAs }: { signInAs?: { email: string; password: string } }) {
  return (
    <SignedIn signInAs={signInAs}>
      <AiVideoTab slots={{ Gallery: GalleryStandIn, TemplateDialog: TemplateDialogStandIn, CompactEditor: CompactStandIn }} />
    </SignedIn>
  );
}
