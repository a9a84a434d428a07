// The shape of a built-in lesson, the same in each language.
import type { LessonArtName } from './LessonArt';

export interface LessonSource {
  label: string;
  url: string;
}

export interface BuiltInSlide {
  art: LessonArtName;
  stage?: string;
  title: string;
  /** A line starting with "•" is a sub-point. */
  body: readonly string[];
  tip?: string;
}

export interface BuiltInLessonText {
  title: string;
  subtitle: string;
  sources: readonly LessonSource[];
  slides: readonly BuiltInSlide[];
}

export interface BuiltInLesson {
  key: string;
  icon: string;
  ar: BuiltInLessonText;
  fr: BuiltInLessonText;
}

export type LessonKey = 'male' | 'female' | 'feed' | 'health' | 'bcs' | 'house' | 'breeds' | 'goal' | 'field';

/** One language's texts of the nine lessons. */
export type LessonContent = Readonly<Record<LessonKey, BuiltInLessonText>>;
