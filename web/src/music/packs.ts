// Style packs and their palettes, motion skills and layouts of the music video.
import type { Palette } from './types';

const p = (id: string, name: string, background: string, surface: string, primaryText: string, accent: string, highlight: string): Palette => ({
  id, name, background, surface, primaryText, accent, highlight,
});

export const STYLE_PACKS: Record<string, Palette[]> = {
  'geometric-bauhaus': [
    p('bauhaus-classic', 'Bauhaus Classic Heritage', '#121212', '#1E1E1E', '#F4EFE6', '#E63946', '#F4A261'),
    p('bauhaus-paper', 'Bauhaus Studio Paper', '#F6F3EB', '#EAE5D9', '#1A1A1A', '#D62828', '#003049'),
  ],
  'liquid-flow': [
    p('liquid-cyber', 'Fluid Cyan & Berry', '#0B0F19', '#111827', '#F8FAFC', '#06B6D4', '#EC4899'),
    p('liquid-sunset', 'Warm Liquid Dream', '#180B1E', '#241030', '#FFF1F2', '#FB7185', '#F59E0B'),
  ],
  'synthwave-80s': [p('synthwave-neon', 'Outrun Midnight Neon', '#0D0221', '#19053B', '#FFFFFF', '#FF007F', '#00F0FF')],
  'shape-morph': [
    p('morph-vibrant', 'Geometric Morph Spectrum', '#0F172A', '#1E293B', '#FFFFFF', '#6366F1', '#EC4899'),
    p('morph-gold', 'Liquid Gold Spectrum', '#121212', '#1F1F1F', '#F3F4F6', '#F59E0B', '#10B981'),
  ],
  'variety-pop': [p('variety-mint', 'K-Pop Candy Pop', '#0F172A', '#1E293B', '#FFFFFF', '#FF4081', '#FFE600')],
  'cyberpunk-flash': [p('cyber-acid', 'Acid Strobe Terminal', '#050505', '#111111', '#FFFFFF', '#00FF66', '#FF3366')],
};

export const DEFAULT_PACK = 'geometric-bauhaus';

export const MOTION_SKILLS = [
  'kinetic-typography', 'shape-morph', 'variety-captions', 'liquid-motion', 'geometric-bauhaus', 'sticker-explainer', 'line-art', 'isometric-2.5d',
];
export const MV_LAYOUTS = ['center-hero', 'split-left', 'modular-grid', 'typography-swarm', 'dynamic-stalker'];

export function packPalettes(pack: string): Palette[] {
  return STYLE_PACKS[pack] ?? STYLE_PACKS[DEFAULT_PACK]!;
}
