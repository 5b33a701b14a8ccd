// The template road for the real studio window (tests/web/templates_window_test.py):
// the gallery opens, the strobe template's packaged demo plays, two pictures
// are uploaded in the dialog and its application request comes back.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { AppProvider } from '@/app-frame/AppProvider';
import { setAccountSourceForTests } from '@/cloud/auth-link';
import { TemplateBrowser } from '@/templates/TemplateBrowser';
import { TemplateWizard } from '@/templates/TemplateWizard';
import type { TemplateRecord } from '@/templates/catalog';
import type { TemplateApplicationRequest } from '@/templates/dialog';

// no account in this road: the cloud client asks nobody for a token
setAccountSourceForTests(null);

const until = <T,>(what: string, ms: number, probe: () => T | null | undefined | false) =>
  new Promise<T>((resolve, reject) => {
    const end = Date.now() + ms;
    const poll = () => {
      const v = probe();
      if (v) return resolve(v);
      if (Date.now() > end) return reject(new Error('timed out: ' + what));
      setTimeout(poll, 50);
    };
    poll();
  });

function Road({ onApply }: { onApply: (r: TemplateApplicationRequest) => void }) {
  const [template, setTemplate] = useState<TemplateRecord | null>(null);
  return (
    <AppProvider>
      <TemplateBrowser isOpen={!template} onClose={() => {}} onSelectTemplate={setTemplate} />
      <TemplateWizard isOpen={!!template} template={template} onClose={() => setTemplate(null)} onApply={onApply} />
    </AppProvider>
  );
}

export interface TemplateRoadInput {
  /** Two pictures as base64 PNG. */
  pictures: string[];
}

export async function runTemplateRoad({ pictures }: TemplateRoadInput) {
  const el = document.createElement('div');
  document.body.appendChild(el);
  let request: TemplateApplicationRequest | null = null;
  createRoot(el).render(<Road onApply={(r) => void (request = r)} />);
  const card = await until('strobe card', 60_000, () => document.querySelector<HTMLElement>('[data-template-card="ads_strobe_teaser"]'));
  card.click();
  // the first start of the web view's media stack can be slow on a loaded machine
  const video = await until('demo video', 120_000, () => document.querySelector<HTMLVideoElement>('video[data-demo]'));
  await until('demo playing', 120_000, () => !video.paused && video.readyState >= 2 && video.currentTime > 0);
  const demo = { src: video.src.slice(0, 5), width: video.videoWidth, height: video.videoHeight };
  const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
  (await until('step 1', 30_000, () => button('DÙNG MẪU NHANH (BƯỚC 1/2)'))).click();
  const input = await until('picker', 30_000, () => document.querySelector<HTMLInputElement>('input[aria-label="Chọn ảnh Chính"]'));
  const files = new DataTransfer();
  pictures.forEach((b64, i) => files.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], `photo-${i + 1}.png`, { type: 'image/png' })));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  await until('two slots', 60_000, () => document.querySelectorAll('[data-slots] img').length === 2);
  (await until('step 2', 30_000, () => button('Tiếp theo: Điền Nội Dung Chữ (Bước 2) →'))).click();
  (await until('apply', 30_000, () => button('TẠO VIDEO & MỞ STUDIO'))).click();
  const sent = await until<TemplateApplicationRequest>('request', 30_000, () => request);
  return { demo, request: { ...sent, template: { template_id: sent.template.template_id } } };
}

(window as unknown as { fennickTemplateRoad: { runTemplateRoad: typeof runTemplateRoad } }).fennickTemplateRoad = { runTemplateRoad };
