// The one scene model: scenes, elements and captions parsed once into typed records,
// and each rule that turns their fields into what the stage and the export draw.
export * from './values';
export * from './timing';
export * from './media';
export * from './picture';
export * from './look';
export * from './blur';
export * from './elements';
export * from './news';
export * from './scene';
export * from './captions';
export * from './speed-curve';
export * from './mask';
