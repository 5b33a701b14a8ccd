// What the agent modal offers for copying.
import { randomBase36 } from '@/cloud/random';

export const AGENT_TEMPLATES: readonly { id: string; tier: '0 Token' | 'Hybrid'; name: string }[] = [
  { id: 'universal_claude_motion', tier: '0 Token', name: 'Universal Claude Motion' },
  { id: 'music_video_studio', tier: '0 Token', name: 'Music Video Studio' },
  { id: 'learn_language_video', tier: '0 Token', name: 'Learn Language Video' },
  { id: 'movie_short_subtitle', tier: '0 Token', name: 'Movie Short Subtitle' },
  { id: 'video_news_short', tier: '0 Token', name: 'Video News Short' },
  { id: 'science_explainer', tier: '0 Token', name: 'Science Explainer' },
  { id: 'apple_modern_motion', tier: '0 Token', name: 'Apple Modern Motion' },
  { id: 'ads_strobe_teaser', tier: '0 Token', name: 'Ads Strobe Teaser' },
  { id: 'vox_paper_cutout', tier: 'Hybrid', name: 'Vox Paper Cutout' },
  { id: 'product_ads_motion', tier: 'Hybrid', name: 'Product Ads Motion' },
];

export const DEFAULT_IDEA = 'Giải thích cách AI hoạt động trong 30 giây';

/** "FK-" and four of 0–9/A–Z. */
export function newPairCode(): string {
  return 'FK-' + randomBase36(4).toUpperCase();
}

export function clientConfigText(scriptPath: string): string {
  return JSON.stringify({ mcpServers: { 'fennick-desktop': { command: 'node', args: [scriptPath] } } }, null, 2);
}

export function relayCommandLine(scriptPath: string, relayUrl: string, pairCode: string): string {
  return ['node', scriptPath, '--relay', relayUrl, '--pair', pairCode].join(' ');
}

export function agentPrompt(templateId: string, idea: string): string {
  return [
    'Hãy dùng MCP server `fennick-desktop` để tạo video với mẫu `' + templateId + '` cho ý tưởng: "' + (idea.trim() || DEFAULT_IDEA) + '".',
    '1. Gọi `get_template_guide` cho mẫu `' + templateId + '` để biết cấu trúc cảnh.',
    '2. Viết một kịch bản ngắn cho ý tưởng trên.',
    '3. Gọi `synthesize_voice_local` cho từng câu hoặc từng cảnh để lấy `duration_sec` và `audio_path`.',
    '4. Nếu mẫu cần hình ảnh, tự vẽ bằng công cụ tạo ảnh của bạn rồi lưu bằng `ingest_project_media` (đặt `remove_bg` là true để tách nền).',
    '5. Dựng JSON `MotionProject` với các giá trị `duration_sec` khớp âm thanh và gọi `create_motion_project` để mở trong studio trên máy.',
  ].join('\n');
}
