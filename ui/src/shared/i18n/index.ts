// Texts, languages and formats.
export * from './messages';
export * from './translator';
export * from './I18nContext';
export * from './format';
export * from './errorText';
export * from './brand';
export * from './plural';
