// The nine lessons that come with the program, in the order of the list.
import { ar } from './content.ar';
import { fr } from './content.fr';
import type { BuiltInLesson, LessonKey } from './lessonTypes';

export const lessonIcons: readonly (readonly [LessonKey, string])[] = [
  ['male', '🐏'],
  ['female', '🐑'],
  ['feed', '🌾'],
  ['health', '🛡'],
  ['bcs', '✋'],
  ['house', '🏠'],
  ['breeds', '🧬'],
  ['goal', '🎯'],
  ['field', '🧰'],
];

export const builtInLessons: readonly BuiltInLesson[] = lessonIcons.map(([key, icon]) => ({
  key,
  icon,
  ar: ar[key],
  fr: fr[key],
}));

/** The built-in lesson of a route id −k, or undefined. */
export function builtInOf(id: number): BuiltInLesson | undefined {
  return id < 0 && Number.isInteger(id) ? builtInLessons[-id - 1] : undefined;
}
