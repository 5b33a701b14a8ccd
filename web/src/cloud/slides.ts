// The studio's slide endpoints: plain requests to the cloud, without the token.
import { getServiceUrl, answerError, readJson } from './client';

type Json = Record<string, unknown>;
const root = () => getServiceUrl().replace(/\/api\/?$/, '');

async function plain(method: 'GET' | 'POST', path: string, body?: Json): Promise<Json> {
  const r = await fetch(root() + path, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : undefined,
    body: body ? JSON.stringify(body) : undefined,
  });
  const answer = await readJson(r);
  if (!r.ok) throw new Error(answerError(answer, 'HTTP ' + r.status));
  return (answer ?? {}) as Json;
}

export const slideEndpoints = {
  syncLanguageTimeline: (moduleId: string, slideIndex: number, targetLanguage?: string) =>
    plain('POST', '/api/slides/animate/sync-language-timeline', {
      module_id: moduleId,
      slide_index: slideIndex,
      target_language: targetLanguage || 'en',
      base_language: 'en',
    }),
  regenerateScene: (p: { module_id: string; slide_index: number; scene_id: string; user_prompt: string; visual_style?: string; bg_color?: string }) =>
    plain('POST', '/api/slides/animate/regenerate-scene', p),
  getSlide: (moduleId: string, slideIndex: number) =>
    plain('GET', '/api/slides/animate/module/' + encodeURIComponent(moduleId) + '/slide/' + slideIndex),
  getModule: (moduleId: string) => plain('GET', '/api/tavelo/modules/' + encodeURIComponent(moduleId)),
};
