// What the shared checks need from the page's modules.
export { LutWebGLRenderer } from '@/looks/LutWebGLRenderer';
export { parseCubeLut, type ParsedLut } from '@/looks/cube-parser';
export { recipeCubeText as recipeCubeTextForTests } from '@/looks/lut-recipes';
