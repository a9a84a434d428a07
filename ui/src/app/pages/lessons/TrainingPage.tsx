// The training section: the lesson list, or one lesson by its route id
// (negative for a built-in lesson, positive for one of the farm's).
import { useState } from 'react';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { countText } from '../../../shared/i18n/plural';
import type { PageProps } from '../../../shared/navigation';
import { useLoad } from '../../../shared/useLoad';
import { Card } from '../../../shared/widgets/Card';
import { Empty } from '../../../shared/widgets/Empty';
import { PageHead } from '../../../shared/widgets/PageHead';
import { Pending } from '../../../shared/widgets/Pending';
import { builtInLessons } from './builtInLessons';
import { LessonDialog } from './LessonDialog';
import { LessonViewer } from './LessonViewer';
import { lessonValues } from './lessonValues';
import { builtInShown, DEFAULT_LESSON_ICON, iconShown } from './shownLesson';
import './lessons.css';

interface FarmLessonRow {
  id: number;
  title: string;
  subtitle: string | null;
  icon: string | null;
  n_slides: number;
}

function LessonList() {
  const { repo, settings, go } = useApp();
  const { lang, t } = useI18n();
  const [creating, setCreating] = useState(false);
  const [mine, reload, error] = useLoad(async () => (await repo.listLessons()) as unknown as FarmLessonRow[]);
  const values = lessonValues(settings);

  return (
    <div className="page">
      <PageHead title={'🎓 ' + t('training')} load={[mine, reload, error]}>
        <button type="button" className="btn primary" onClick={() => setCreating(true)}>
          {'+ ' + t('newCourse')}
        </button>
      </PageHead>
      <p className="muted">{t('trIntro')}</p>
      <div className="tr-grid">
        {builtInLessons.map((lesson, i) => {
          const shown = builtInShown(lesson, lang, values, t);
          return (
            <button type="button" key={lesson.key} className="tr-card" onClick={() => go('training', -(i + 1))}>
              <span className="tr-num">{i + 1}</span>
              <span className="tr-icon">{iconShown(shown.icon)}</span>
              <strong className="tr-title">{shown.title}</strong>
              <span className="muted">{shown.subtitle}</span>
              <span className="tr-count muted">{countText(lang, 'slidesN', shown.slides.length)}</span>
            </button>
          );
        })}
      </div>
      <h3>{'📒 ' + t('myCourses')}</h3>
      {!mine ? (
        <Pending error={error} onRetry={reload} />
      ) : mine.length === 0 ? (
        <Card>
          <Empty>{t('noCourses')}</Empty>
        </Card>
      ) : (
        <div className="tr-grid">
          {mine.map((lesson) => (
            <button type="button" key={lesson.id} className="tr-card mine" onClick={() => go('training', lesson.id)}>
              <span className="tr-icon">{iconShown(lesson.icon || DEFAULT_LESSON_ICON)}</span>
              <strong className="tr-title">{lesson.title}</strong>
              {lesson.subtitle ? <span className="muted">{lesson.subtitle}</span> : null}
              <span className="tr-count muted">{countText(lang, 'slidesN', Number(lesson.n_slides))}</span>
            </button>
          ))}
        </div>
      )}
      {creating ? (
        <LessonDialog onClose={() => setCreating(false)} onSaved={(id) => go('training', id)} />
      ) : null}
    </div>
  );
}

export function TrainingPage({ id }: PageProps) {
  return id === undefined ? <LessonList /> : <LessonViewer id={id} />;
}
